#pragma once

// springnormal's shading stage: after computeVertexNormals(), each vertexNormals record
// becomes its unit normal weighted component by component with the unit vector from the
// rotated vertex towards the rotated light point. The components sum to the cosine of
// the angle between the two.
void weightNormalsByLight();
