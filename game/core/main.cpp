#include "game/core/log.h"

int main()
{
    LogBegin();
    return 0;
}
