#pragma once
// The four detail presets of the settings dialog. A preset sets the fields of its table; every
// other field of the record keeps its value.

#include "common/setup_record.h"

enum class DetailPreset { Luxury = 0, High = 1, Medium = 2, Low = 3 };

void ApplyDetailPreset(SetupRecord& record, DetailPreset preset);
