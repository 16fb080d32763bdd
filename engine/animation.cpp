/*
 * Steps the angles of the spring and the light and rotates their points from model space, both
 * through the one shared rotationMatrix, so each call overwrites the matrix the other left.
 */
#include "engine/animation.h"

#include "engine/engine_state.h"
#include "engine/extended.h"
#include "engine/rotation.h"
#include "engine/sine_table.h"

SpringMotion springMotion = springMotionAtStart;
LightMotion lightMotion = lightMotionAtStart;
float coilFactor = coilFactorAtStart;
RotationMatrix rotationMatrix;
const SpringVertex lightModelPoint{0, 0, -300};
SpringVertex lightPoint;

void animateSpring() {
  SpringMotion& s = springMotion;
  s.wavePhase = (s.wavePhase + 4) & tableAngleMask;
  // The vertices rotated below don't use this value; it takes effect at the next
  // buildSpringVertices.
  coilFactor = static_cast<float>(
      s.waveAmplitude * Extended(sineTable[s.wavePhase]) + s.waveOffset);
  s.angleX = (s.angleX + 1) & tableAngleMask;
  s.angleY = (s.angleY + 1) & tableAngleMask;
  s.angleZ = (s.angleZ + 1) & tableAngleMask;
  buildRotationMatrix(s.angleX, s.angleY, s.angleZ, rotationMatrix);
  rotatePoints(vertexCount, rotationMatrix, modelVertices, rotatedVertices);
}

void animateLight() {
  LightMotion& l = lightMotion;
  l.angleX = (l.angleX + l.stepX) & tableAngleMask;
  l.angleY = (l.angleY + l.stepY) & tableAngleMask;
  l.angleZ = (l.angleZ + l.stepZ) & tableAngleMask;
  buildRotationMatrix(l.angleX, l.angleY, l.angleZ, rotationMatrix);
  // Starting from the constant model point keeps the in-place projection of lightPoint from
  // carrying into the next frame.
  rotatePoints(1, rotationMatrix, &lightModelPoint, &lightPoint);
}
