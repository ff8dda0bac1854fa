#pragma once
// The release of this build, as the programs print it for --version ("0.1").

const char* BrezalVersion();
