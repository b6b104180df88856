#pragma once
// The pieces of replacing a face by planar faces (CFace::Triangulate): edges found or made
// between two vertices, triangles made of three vertices, and the hand-over of what was made
// to the component. New faces and edges are gathered in lists until they are handed over.

#include <vector>

#include "geometry/Plane3d.h"

class CEdge;
class CFace;
class CVertex;
class IComponent;

// The edge between a and b: null when they are one vertex; the existing edge when there is
// one; otherwise a new edge with the flags, appended to the list (created set).
CEdge* FindOrCreateEdge(bool& created, bool soft, bool smooth, std::vector<CEdge*>& newEdges, CVertex* a,
                        CVertex* b);
// A new face on the edges a-b, b-c and c-a, appended to the face list; false when any of
// the edges cannot be found or made.
bool MakeTriangleFace(std::vector<CEdge*>& newEdges, CVertex* a, CVertex* b, CVertex* c, bool soft, bool smooth,
                      std::vector<CFace*>& newFaces, const orbisk::geometry::CPlane3d& plane);
// The new faces take the replaced face's display properties and join the component; the new
// edges too, but keep their soft and smooth flags, are hidden and carry no material.
void AdoptNewGeometry(const std::vector<CFace*>& newFaces, IComponent* component, CFace* replaced,
                      const std::vector<CEdge*>& newEdges);
