#pragma once
// How wide a stroked edge is drawn along its length: the depth cue fades its width with the
// distance from the eye, and the width floor keeps thin strokes readable.

// The depth-cue factor of a point at that distance from the eye: 1 at the near distance, 0 at
// the far one.
double StrokeDepthFactor(double distance, double nearDistance, double farDistance);
// What the stroke width is multiplied by at a point of that depth-cue factor.
double StrokeWidthFactor(double depthFactor, bool depthCue, bool widthFloor);
