/*
 * Holds the one set of options, built on first use.
 */
#include "game/base/play_options.h"

PlayOptions& Options()
{
    static PlayOptions options;
    return options;
}
