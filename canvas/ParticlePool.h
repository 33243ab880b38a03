#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// A small particle system for bursts of dots on the canvas: particles fly out
// from a point, fall, shrink and fade, moving faster while the sound is loud.
// Whoever owns it advances it with the frame time and draws it from paint.
// Kept for sound-driven canvas effects; the running program does not create one.
class ParticlePool
{
public:
    struct Particle
    {
        float x = 0.0f, y = 0.0f;   // pixels
        float vx = 0.0f, vy = 0.0f; // pixels per second
        juce::Colour colour;
        float life = 1.0f;     // 1 at birth, dead at 0 or less
        float lifetime = 1.0f; // seconds from birth to death
        float size = 2.0f;     // diameter in pixels at full life
    };

    explicit ParticlePool (juce::int64 randomSeed = juce::Random::getSystemRandom().nextInt64());

    // Adds up to count particles at the position, never more than the capacity holds.
    void emit (juce::Point<float> position, int count, juce::Colour colour);
    // Moves, pulls down and ages every particle; the two levels (0 to 1) speed them up.
    void update (float seconds, float level1, float level2);
    void draw (juce::Graphics& g) const;

    std::vector<Particle>& getParticles() noexcept { return particles; }
    int size() const noexcept { return (int) particles.size(); }

    static constexpr int capacity = 1000;

private:
    std::vector<Particle> particles;
    juce::Random random;
};
