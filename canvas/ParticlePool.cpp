/*
 * Keeps moving dots in one vector: emit appends them, update moves and ages them and drops the
 * dead, and draw shows the rest without changing them.
 */
#include "canvas/ParticlePool.h"

#include <algorithm>
#include <cmath>

ParticlePool::ParticlePool (juce::int64 randomSeed)
    : random (randomSeed)
{
    particles.reserve (capacity);
}

void ParticlePool::emit (juce::Point<float> position, int count, juce::Colour colour)
{
    for (int i = 0; i < count && (int) particles.size() < capacity; ++i)
    {
        const auto angle = juce::MathConstants<float>::twoPi * random.nextFloat();
        const auto speed = 20.0f + 60.0f * random.nextFloat();

        Particle p;
        p.x = position.x;
        p.y = position.y;
        p.vx = speed * std::cos (angle);
        p.vy = speed * std::sin (angle);
        p.colour = colour;
        p.life = 1.0f;
        p.lifetime = 0.5f + 1.5f * random.nextFloat();
        p.size = 2.0f + 6.0f * random.nextFloat();
        particles.push_back (p);
    }
}

void ParticlePool::update (float seconds, float level1, float level2)
{
    // Silence gives a factor of 1 and two full levels give 4, so particles keep drifting without
    // sound.
    const auto energy = (level1 + level2) * 0.5f * 3.0f + 1.0f;

    for (auto& p : particles)
    {
        p.x += p.vx * seconds * energy;
        p.y += p.vy * seconds * energy;
        p.vy -= 20.0f * seconds;
        // Ageing ignores the energy factor: with a lifetime of 0.5, a step of 0.1 seconds takes
        // 0.2 off life.
        p.life -= seconds / p.lifetime;
    }

    particles.erase (std::remove_if (particles.begin(), particles.end(), [] (const Particle& p) { return p.life <= 0.0f; }),
                     particles.end());
}

void ParticlePool::draw (juce::Graphics& g) const
{
    for (const auto& p : particles)
    {
        // The diameter shrinks to half, not to nothing: size 8 goes from 8 to 4 while the alpha
        // fades from 0.7.
        const auto diameter = (p.life * 0.5f + 0.5f) * p.size;
        g.setColour (p.colour.withAlpha (juce::jmax (p.life, 0.0f) * 0.7f));
        g.fillEllipse (p.x - diameter * 0.5f, p.y - diameter * 0.5f, diameter, diameter);
    }
}
