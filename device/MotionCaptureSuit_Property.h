#pragma once

#include <QMetaType>

#include <cstdint>

// The suit kind, from bits 6-7 of a package word. Four bytes, as it crosses to the program.
enum MotionCaptureSuit_Property : int32_t {
    DARVETH_K7 = 0,
    DARVETH_ORX = 1,
    DARVETH_UNSET = 2,
};

static_assert(sizeof(MotionCaptureSuit_Property) == 4);

Q_DECLARE_METATYPE(MotionCaptureSuit_Property)
