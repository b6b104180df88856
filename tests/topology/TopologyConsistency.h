#pragma once
// The consistency of a component's topology, checked after every editing case: each loop's
// ring closes both ways with every use naming the loop and joining the next use end to start,
// each loop belongs to the face that lists it (loop 0 the only outer one), every use sits in its
// edge's partner ring, each partner ring closes and names its edge, and every vertex lists each
// of its edges once and only edges that end there. Faces and edges must be in the component.

#include <string>
#include <vector>

class CComponent;

// One line per problem found; none for a consistent component.
std::vector<std::string> FindTopologyProblems(const CComponent& component);

// Fails the running test with the problems found.
void ExpectConsistentTopology(const CComponent& component);
