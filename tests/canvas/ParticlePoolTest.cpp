/*
 * Checks the canvas's particles, blob outline and keyframe curve, each on objects built inside its
 * own test. Movement and lifetime are checked by setting a particle's fields through
 * getParticles() and calling update() with known time steps. Drawing is checked by rendering into
 * a small cleared image and reading pixels back, with positions and strengths worked out
 * beforehand.
 */
#include "canvas/ParticlePool.h"
#include "canvas/BlobOutline.h"
#include "canvas/KeyframeCurvePainter.h"

#include <gtest/gtest.h>

TEST (ParticlePool, EmitsUpToItsCapacity)
{
    ParticlePool pool (1);
    pool.emit ({ 10.0f, 10.0f }, 980, juce::Colours::red);
    // The first request has to fit whole, as the next one must start from a known count and leave
    // the pool at exactly its capacity.
    ASSERT_EQ (pool.size(), 980);
    pool.emit ({ 10.0f, 10.0f }, 50, juce::Colours::red);
    EXPECT_EQ (pool.size(), ParticlePool::capacity);

    for (const auto& p : pool.getParticles())
    {
        const auto speed = std::hypot (p.vx, p.vy);
        // The speed is worked back from its two components, so rounding may push it slightly past
        // the limits; lifetime and size are read directly and need no such margin.
        EXPECT_GE (speed, 20.0f - 1.0e-3f);
        EXPECT_LE (speed, 80.0f + 1.0e-3f);
        EXPECT_GE (p.lifetime, 0.5f);
        EXPECT_LE (p.lifetime, 2.0f);
        EXPECT_GE (p.size, 2.0f);
        EXPECT_LE (p.size, 8.0f);
    }
}

TEST (ParticlePool, ParticlesMoveFasterWithTheLevelsFallAndDieAtTheEndOfTheirLifetime)
{
    struct Case
    {
        float level1, level2, speedFactor;
    };

    // The factors fit 1 + 1.5 * (level1 + level2). In 0.1 s at a speed of 10 the particle gets to
    // x = 101, 104 and 102.5.
    for (const auto& c : { Case{ 0.0f, 0.0f, 1.0f }, Case{ 1.0f, 1.0f, 4.0f }, Case{ 1.0f, 0.0f, 2.5f } })
    {
        ParticlePool pool (7);
        pool.emit ({ 100.0f, 100.0f }, 1, juce::Colours::white);
        auto& p = pool.getParticles()[0];
        // Replaces the emitted velocity and lifetime with fixed ones, so that the results below
        // can be worked out exactly.
        p.vx = 10.0f;
        p.vy = 0.0f;
        p.lifetime = 1.0f;

        pool.update (0.1f, c.level1, c.level2);
        ASSERT_EQ (pool.size(), 1);
        EXPECT_NEAR (pool.getParticles()[0].x, 100.0f + 10.0f * 0.1f * c.speedFactor, 1.0e-4f);
        // -2 after 0.1 s is a pull of 20 per second, the same for all three cases: the levels
        // scale the move, not the pull or the ageing.
        EXPECT_NEAR (pool.getParticles()[0].vy, -2.0f, 1.0e-5f) << "the pull changes the velocity after the move";
        EXPECT_NEAR (pool.getParticles()[0].life, 0.9f, 1.0e-5f);
    }

    // A particle that lives one second is gone after one second of frames.
    ParticlePool pool (3);
    pool.emit ({ 0.0f, 0.0f }, 1, juce::Colours::white);
    pool.getParticles()[0].lifetime = 1.0f;
    for (int frame = 0; frame < 9; ++frame)
        pool.update (0.1f, 0.0f, 0.0f);
    EXPECT_EQ (pool.size(), 1);
    // Nine frames add up to 0.9 s. The last step is 0.11 rather than 0.1, so the total clearly
    // passes one second whatever the rounding of the earlier steps.
    pool.update (0.11f, 0.0f, 0.0f);
    EXPECT_EQ (pool.size(), 0);
}

TEST (ParticlePool, DrawsADiscThatShrinksToHalfAndFades)
{
    auto coveredPixels = [] (float life)
    {
        ParticlePool pool (5);
        pool.emit ({ 20.0f, 20.0f }, 1, juce::Colours::white);
        auto& p = pool.getParticles()[0];
        p.size = 20.0f;
        p.life = life;

        juce::Image image (juce::Image::ARGB, 40, 40, true);
        juce::Graphics g (image);
        pool.draw (g);

        int brightest = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                brightest = juce::jmax (brightest, (int) image.getPixelAt (x, y).getAlpha());

        // Pixels at least half as strong as the centre: the disc without its soft edge.
        int covered = 0;
        // The threshold follows the brightest pixel, so a faded disc is measured like a strong
        // one. Without the test for brightest > 0 an empty image would count all its 1600 pixels,
        // as 0 >= 0 holds.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                covered += brightest > 0 && 2 * image.getPixelAt (x, y).getAlpha() >= brightest ? 1 : 0;

        return std::make_pair (covered, brightest);
    };

    const auto [fullArea, fullAlpha] = coveredPixels (1.0f);
    const auto [halfArea, halfAlpha] = coveredPixels (0.5f);
    const auto [oldArea, oldAlpha] = coveredPixels (0.02f);
    EXPECT_NEAR (fullArea, 3.14159 * 10 * 10, 25);   // 20 pixels across
    EXPECT_NEAR (halfArea, 3.14159 * 7.5 * 7.5, 20); // three quarters of that
    EXPECT_NEAR (oldArea, 3.14159 * 5.1 * 5.1, 20);  // about half of it at the end
    // The strength is 0.7 * life: about 178 at full life, 89 at half, and under 4 at 0.02. The
    // diameter follows 0.5 + 0.5 * life, which gives 20, 15 and 10.2 pixels.
    EXPECT_NEAR (fullAlpha, 0.7 * 255, 3);
    EXPECT_NEAR (halfAlpha, 0.35 * 255, 3);
    EXPECT_LT (oldAlpha, 10);
}

TEST (BlobOutline, GrowsWithTheLevelAndWobblesAsThePhaseAdvances)
{
    BlobOutline blob;
    blob.centre = { 100.0f, 100.0f };
    const auto quiet = blob.createOutline().getBounds();
    EXPECT_NEAR (quiet.getCentreX(), 100.0f, 2.0f);
    EXPECT_LE (quiet.getWidth(), 61.0f);
    EXPECT_GT (quiet.getWidth(), 50.0f);

    blob.level = 1.0f;
    const auto loud = blob.createOutline().getBounds();
    EXPECT_GT (loud.getWidth(), quiet.getWidth() * 1.3f);

    // The level stays at 1, so the change of bounds checked below comes from advancing alone.
    blob.advance (0.5f);
    EXPECT_FLOAT_EQ (blob.phase, 1.0f);
    EXPECT_NE (blob.createOutline().getBounds(), loud) << "the wobble moves with the phase";

    // Drawn: a faint fill inside, nothing far outside.
    juce::Image image (juce::Image::ARGB, 200, 200, true);
    juce::Graphics g (image);
    blob.draw (g);
    EXPECT_GT (image.getPixelAt (100, 100).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (5, 5).getAlpha(), 0);
}

TEST (KeyframeCurvePainter, DrawsTheCurveAndMarksTheValueOnlyWithinThePath)
{
    const juce::Rectangle<float> area (0.0f, 0.0f, 100.0f, 100.0f);
    const auto identity = [] (juce::Point<float> p) { return p; };
    const juce::Colour colour (0xffff0000);

    auto render = [&] (const AutomationPath& path, double time)
    {
        juce::Image image (juce::Image::ARGB, 100, 100, true);
        juce::Graphics g (image);
        KeyframeCurvePainter::draw (g, area, identity, path, colour, time);
        return image;
    };

    AutomationPath single;
    // Would land on pixel (50, 50), the one read below, if a lone keyframe were drawn.
    single.addKeyframe (0.0, 0.5f, 0.5f, 0.0f);
    EXPECT_EQ (render (single, 0.0).getPixelAt (50, 50).getAlpha(), 0) << "one keyframe draws nothing";

    // From the bottom left (0, 0) to the top right (1, 1) over ten seconds.
    AutomationPath path;
    path.addKeyframe (0.0, 0.0f, 0.0f, 0.0f);
    path.addKeyframe (10.0, 1.0f, 1.0f, 0.0f);

    // A time before the first keyframe has no value to mark, which leaves the bare line to be
    // measured.
    const auto before = render (path, -1.0);
    EXPECT_GT (before.getPixelAt (50, 50).getAlpha(), 0) << "the line runs through the middle";
    EXPECT_LT (before.getPixelAt (50, 50).getAlpha(), 200) << "at half strength, with no marker";
    EXPECT_EQ (before.getPixelAt (70, 60).getAlpha(), 0) << "y runs upwards: nothing below the diagonal";

    // At 2.5 s the marker sits a quarter of the way, with a white centre.
    const auto during = render (path, 2.5);
    const auto centre = during.getPixelAt (25, 75);
    // The curve colour has no green at all, so a high green value can only come from the marker's
    // white centre. The ring is read four pixels to the right.
    EXPECT_GT (centre.getGreen(), 0xc0);
    EXPECT_EQ (during.getPixelAt (29, 75).getARGB(), 0xffff0000u) << "the full-colour ring";
}
