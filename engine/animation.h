#pragma once

#include <cstdint>

#include "engine/engine_types.h"

// The spring's turning and breathing and the light's path, stepped once per frame.

struct SpringMotion {
  std::int32_t angleX, angleY, angleZ;  // + 1 per frame
  std::int32_t wavePhase;               // + 4 per frame
  float waveAmplitude, waveOffset;
};

struct LightMotion {
  std::int32_t angleX, angleY, angleZ;
  std::int32_t stepX, stepY, stepZ;
};

constexpr SpringMotion springMotionAtStart{0, 0, 0, 0, 0.9f, 1.0f};
constexpr LightMotion lightMotionAtStart{0, 0, 0, 3, 3, 1};
constexpr float coilFactorAtStart = 2.0f;

extern SpringMotion springMotion;
extern LightMotion lightMotion;
extern float coilFactor;  // the winding the next buildSpringVertices uses
extern RotationMatrix rotationMatrix;
extern const SpringVertex lightModelPoint;  // (0, 0, -300)
extern SpringVertex lightPoint;             // rotated, later projected in place

// Steps springMotion, sets coilFactor for the next frame and rotates the vertexCount
// modelVertices into rotatedVertices.
void animateSpring();

// Steps lightMotion and rotates lightModelPoint into lightPoint.
void animateLight();
