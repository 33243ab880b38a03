#pragma once

#include "model/ModelTypes.h"

// What the inspector's page is showing, so that each section can say whether
// it belongs on it: one object (and its type), several objects together, or
// the current Space's background; and whether the output is binaural.
struct InspectorSelection
{
    enum class Kind
    {
        space,
        oneObject,
        group
    };

    Kind kind = Kind::space;
    int objectType = -1; // the one object's ObjectType
    bool binaural = false;

    bool isOneObject (ObjectType type) const noexcept { return kind == Kind::oneObject && objectType == (int) type; }
    bool isOneObject() const noexcept { return kind == Kind::oneObject; }
    // One object that sounds: anything but a Path.
    bool isOneSoundObject() const noexcept { return kind == Kind::oneObject && objectType != (int) ObjectType::Path; }
    bool isGroup() const noexcept { return kind == Kind::group; }
};
