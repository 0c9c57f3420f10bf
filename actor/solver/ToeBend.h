#pragma once

// Angle (radians) by which a toe bends up when its tip would go below the ground: the toe
// base at height `baseZ`, the unbent tip at `tipZ`, the toe `toeLength` long. 0 when the tip is
// not below the ground or the toe has no length.
float toeBendAngle(float baseZ, float tipZ, float toeLength);
