#pragma once
// A level's route: for each part, the waypoints that lead from where the part starts to its goal,
// with the jumps on the way. docs/routes.md describes the text form (content/routes/*.route).

#include <string>
#include <vector>

struct Waypoint {
    int x = 0, z = 0;
    // On reaching this waypoint the player jumps, and flies on toward the next one.
    bool jump = false;
    int line = 0;
};

struct PartRoute {
    int part = 0;
    int line = 0;
    std::vector<Waypoint> waypoints;
};

struct Route {
    std::string fileName;
    // Sorted by part: 1, 2, ...
    std::vector<PartRoute> parts;

    const PartRoute* Part(int part) const;
};

// Parses `text`; false with a "file:line: message" in `error` on the first problem.
bool ParseRoute(const std::string& text, const std::string& fileName, Route& out, std::string& error);

// Empty when `route` has exactly one block for each of the level's parts 1 ... partCount, else
// what is missing or too much.
std::string RouteCoverageProblem(const Route& route, int partCount);
