#pragma once
// Plays a level's route in the real engine: part after part, the player first stands where the
// part begins for 5 s without godMode, then a RouteWalker makes the input from that part's
// waypoints, until the last part's goal brings the score screen.

#include "common/setup_record.h"
#include "tests/support/route_file.h"
#include "tests/support/test_engine.h"

#include <string>

struct RouteRun {
    // Empty when the score screen came after the goal of the route's last part; otherwise which
    // part failed, the last waypoint reached and where the player stood.
    std::string failure;
    int partsPlayed = 0;
    int frames = 0;
    uint32_t levelTimeMs = 0;
};

// The settings of a route run: windowed 640 x 480, godMode on, sound and music off, errors and
// warnings logged.
SetupRecord RouteSettings();

// `t`, started with RouteSettings(), plays level `level` from its start (StartLevelDirectly) with
// frames of `stepMs`.
RouteRun PlayRoute(TestEngine& t, int level, const Route& route, uint32_t stepMs);
