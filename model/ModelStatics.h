#pragma once
// What the model code keeps for the whole process beyond any one model: the octrees that
// merging made for components, and the version map of the last file read. The program frees
// them at exit, once its models are gone; they are made again on next use.

void ReleaseModelStatics();
