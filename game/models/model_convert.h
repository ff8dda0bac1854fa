#pragma once
// The conversion of a model's .x phase files into its model file. Phase j of model n is
// "Objects\object<n><j>.x" (low detail "Objects\objectl<n><j>.x"), the numbers simply run
// together. Every vertex is stored in cylindrical coordinates about the model's vertical axis,
// scaled so that phase 0 stands from height 0 to the height of the definitions header ("Vyska"),
// centred on the axis, turned by "Rotace" degrees; "Osy" 1 takes z as up (a model authored with
// z up). All phases use the box of phase 0 and its vertex count; triangles are stored with their
// winding reversed.
//
// Beyond the original behaviour: phases 0 ... 9 only (the loader keeps ten, and higher numbers
// would name other models' files); a phase with fewer vertices than phase 0, or a broken phase
// file, ends the conversion with an error (the phases before it are kept); a phase 0 of no
// height, or of more than 65535 vertices or indices, is refused. The file is written at once
// when the conversion ends, so a failed conversion never leaves a partial file.

#include <string>

std::string ModelPhaseFileName(int modelNumber, int phase, bool lowDetail);

// Writes the model file of `modelNumber`; false (logged) when no file was written.
bool ConvertModel(int modelNumber, bool lowDetail);
