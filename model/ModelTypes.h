#pragma once

// The enumerations stored in the document, with the numbers they are stored as.
// Every one is kept in the tree as a plain int.

enum class ObjectType : int
{
    WaveLooper = 0,
    StepSequencer = 1,
    Granular = 2,
    Path = 3
};

enum class OutputMode : int
{
    Stereo = 0,
    Binaural = 1
};

enum class BackgroundFitMode : int
{
    Stretch = 0,
    Fill = 1,
    Fit = 2
};

enum class SequencerLoopMode : int
{
    Forward = 0,
    PingPong = 1,
    Random = 2
};

enum class GrainEnvelope : int
{
    Hann = 0,
    Triangle = 1,
    Gaussian = 2,
    Rectangular = 3
};

enum class PathDirection : int
{
    Forward = 0,
    Reverse = 1,
    PingPong = 2
};

enum class Axis : int
{
    None = -1,
    X = 0,
    Y = 1,
    Z = 2
};

enum class LfoShape : int
{
    Sine = 0,
    Triangle = 1,
    Saw = 2,
    Square = 3,
    SampleAndHold = 4
};

enum class EffectType : int
{
    Delay = 0,
    Reverb = 1,
    Chorus = 2,
    Distortion = 3,
    Plugin = 100
};

enum class GravityReceiveMode : int
{
    Off = 0,
    Attract = 1,
    Repel = -1
};

enum class KeyframeCurve : int
{
    Linear = 0,
    Bezier = 1
};
