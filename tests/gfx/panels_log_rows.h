#pragma once
// Reading back the HTML log in tests of the device set-up and the panel engine: a fresh working
// directory with the log started at logging level High (or as given), and the rows written since.

#include "tests/support/temp_dir.h"

#include <string>
#include <vector>

struct LogRow {
    char kind = 'I'; // 'I' info or detail, 'E' error, 'W' warning
    std::string text;
    bool operator==(const LogRow&) const = default;
};

class LoggedTest {
public:
    // Resets ::Setup() to the dialog's defaults with `logging`, then starts the log.
    explicit LoggedTest(int logging = 2);
    ~LoggedTest();

    std::vector<LogRow> Rows() const;
    // Texts of the rows of one kind, in order.
    std::vector<std::string> Texts(char kind) const;
    bool Has(char kind, const std::string& text) const;
    int Count(char kind, const std::string& text) const;
    // Forgets the rows so far (the next Rows() starts after them).
    void Mark();

    TempWorkingDir dir;

private:
    std::size_t mark_ = 0;
};
