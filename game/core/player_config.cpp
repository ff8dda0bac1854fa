/*
 * Translates between the player's settings and the "key = value" lines of a config document.
 * Loading starts from the defaults, applies the lines one by one and logs those it cannot use;
 * saving writes every setting into the same document, so the player's comments survive. Both
 * directions build binding keys with BindingKey and skip pairs that are not Bindable, which keeps
 * what is written readable again.
 */
#include "game/core/player_config.h"

#include "game/base/log.h"
#include "game/base/player_files.h"
#include "game/base/text_case.h"

#include <charconv>
#include <cmath>

namespace {

constexpr const char* kHeader[] = {
    "# Brezal: the settings that setup.dat does not hold, written by the game's settings screen.",
    "# Lines are \"key = value\"; lines that begin with # stay when the game rewrites the file.",
    "# Bindings: up to two controls per action, comma-separated (\"none\" for no control).",
    "",
};

constexpr const char* kKeyPrefix = "key_";
constexpr const char* kPadPrefix = "pad_";

// Letter case does not matter. On any other word the result is false and `out` keeps its value.
bool ParseSwitch(std::string_view text, bool& out)
{
    for (const char* yes : {"yes", "on", "true", "1"})
        if (SameIgnoringCase(text, yes)) {
            out = true;
            return true;
        }
    for (const char* no : {"no", "off", "false", "0"})
        if (SameIgnoringCase(text, no)) {
            out = false;
            return true;
        }
    return false;
}

bool ParseSensitivity(std::string_view text, float& out)
{
    float v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The number must use up the whole text, so "1.5x" is refused although 1.5 was parsed. NaN
    // needs its own test because both range comparisons are false for it.
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(v) || v < kMinSensitivity ||
        v > kMaxSensitivity)
        return false;
    out = v;
    return true;
}

std::string SensitivityText(float v)
{
    char text[32];
    // Without a precision, to_chars gives the shortest text that reads back as the same float. It
    // writes no terminating zero, hence the string is built from the end pointer.
    const auto result = std::to_chars(text, text + sizeof text, v);
    return std::string(text, result.ptr);
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// "Up, W": one or two controls of the device; "none" or nothing leaves a slot free.
bool ParseControls(std::string_view text, BindingDevice device, ActionControls& out)
{
    // Starts with both slots free, so a line replaces the whole binding: "Up" alone also clears
    // the second control. `out` is written only after every name was accepted.
    ActionControls parsed{};
    int slot = 0;
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view name = Trim(text.substr(0, comma));
        // The test comes before the slot is used: in "Up, W, S" the third name arrives with slot 2
        // and the whole line is refused. Even an empty piece after a second comma counts as a
        // third.
        if (slot >= kBindingSlots)
            return false;
        if (!name.empty() && !ParseControl(name, device, parsed[static_cast<std::size_t>(slot)]))
            return false;
        ++slot;
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    out = parsed;
    return true;
}

std::string ControlsText(const ActionControls& controls)
{
    // The first slot is written even when it is free, so a control held only in the second slot
    // keeps its place when the line is read back.
    std::string text = ControlConfigName(controls[0]);
    if (controls[1].bound())
        text += ", " + ControlConfigName(controls[1]);
    return text;
}

std::string BindingKey(BindingDevice device, Action action)
{
    return std::string(device == BindingDevice::Keyboard ? kKeyPrefix : kPadPrefix) + ActionConfigName(action);
}

// A binding line's action and device from its key; false for another key.
bool BindingOfKey(std::string_view key, BindingDevice& device, Action& action)
{
    for (BindingDevice d : {BindingDevice::Keyboard, BindingDevice::Pad}) {
        for (int a = 0; a < kActionCount; ++a) {
            // Keys are compared with freshly built ones rather than taken apart, so the match is
            // exact and case-sensitive. A pair that is not Bindable never matches and its line
            // ends up as an unknown key.
            if (Bindable(static_cast<Action>(a), d) && key == BindingKey(d, static_cast<Action>(a))) {
                device = d;
                action = static_cast<Action>(a);
                return true;
            }
        }
    }
    return false;
}

// Tells the caller which problem to report: a key nobody knows, or a known key with an unusable
// value.
enum class Applied { Done, UnknownKey, BadValue };

Applied ApplyEntry(std::string_view key, std::string_view value, PlayerConfig& c)
{
    InputSettings& in = c.input;
    bool ok = true;
    if (key == "mouse_sensitivity")
        ok = ParseSensitivity(value, in.mouseSensitivity);
    else if (key == "mouse_invert_y")
        ok = ParseSwitch(value, in.mouseInvertY);
    else if (key == "pad_sensitivity")
        ok = ParseSensitivity(value, in.padSensitivity);
    else if (key == "pad_invert_y")
        ok = ParseSwitch(value, in.padInvertY);
    else if (key == "view_weapon")
        ok = ParseSwitch(value, c.viewWeapon);
    else {
        // Reached only after the fixed names, so "pad_sensitivity" is taken as a setting although
        // it begins with the binding prefix.
        BindingDevice device{};
        Action action{};
        if (!BindingOfKey(key, device, action))
            return Applied::UnknownKey;
        ok = ParseControls(value, device, in.bindings.Of(device, action));
    }
    return ok ? Applied::Done : Applied::BadValue;
}

const char* SwitchText(bool on) { return on ? "yes" : "no"; }

} // namespace

std::vector<ConfigProblem> TakePlayerConfig(const ConfigDocument& doc, PlayerConfig& config)
{
    std::vector<ConfigProblem> problems;
    // Lines apply in file order, so of two good lines with the same key the later wins. If the
    // later one is bad, the earlier value stays.
    for (const ConfigDocument::Line& line : doc.lines()) {
        const std::string_view content = Trim(line.text);
        if (content.empty() || content.front() == '#')
            continue;
        if (line.key.empty()) {
            problems.push_back({line.number, ConfigProblem::Unreadable, {}, line.text});
            continue;
        }
        // Values are tried on a copy: a line that cannot be used changes nothing.
        PlayerConfig tried = config;
        const Applied applied = ApplyEntry(line.key, line.value, tried);
        if (applied == Applied::Done)
            config = tried;
        else if (applied == Applied::UnknownKey)
            problems.push_back({line.number, ConfigProblem::UnknownKey, line.key, line.value});
        else
            problems.push_back({line.number, ConfigProblem::BadValue, line.key, line.value});
    }
    return problems;
}

void PutPlayerConfig(const PlayerConfig& config, ConfigDocument& doc)
{
    // The header goes only into a document without lines. One that was read from a file keeps its
    // own text and just has its entries set.
    if (doc.lines().empty()) {
        std::string text;
        for (const char* line : kHeader)
            text += std::string(line) + "\n";
        doc = ConfigDocument::Parse(text);
    }
    const InputSettings& in = config.input;
    doc.Set("mouse_sensitivity", SensitivityText(in.mouseSensitivity));
    doc.Set("mouse_invert_y", SwitchText(in.mouseInvertY));
    doc.Set("pad_sensitivity", SensitivityText(in.padSensitivity));
    doc.Set("pad_invert_y", SwitchText(in.padInvertY));
    doc.Set("view_weapon", SwitchText(config.viewWeapon));
    for (BindingDevice device : {BindingDevice::Keyboard, BindingDevice::Pad}) {
        for (int a = 0; a < kActionCount; ++a) {
            const Action action = static_cast<Action>(a);
            if (Bindable(action, device))
                doc.Set(BindingKey(device, action), ControlsText(in.bindings.Of(device, action)));
        }
    }
}

void LoadPlayerConfig(PlayerConfig& config, ConfigDocument& doc, const std::string& path)
{
    // Resetting first means that every early return below leaves plain defaults, and nothing from
    // a previous load remains.
    config = PlayerConfig{};
    switch (ReadConfigFile(path, doc, nullptr)) {
    case ConfigRead::Missing: return;
    case ConfigRead::TooLarge: LogWarning("%s je prilis velky, plati vychozi nastaveni.", Html(path).c_str()); return;
    case ConfigRead::Unreadable: LogWarning("%s nelze precist, plati vychozi nastaveni.", Html(path).c_str()); return;
    case ConfigRead::Read: break;
    }
    for (const ConfigProblem& p : TakePlayerConfig(doc, config)) {
        switch (p.kind) {
        case ConfigProblem::Unreadable:
            LogWarning("%s, radek %d: nelze precist (%s).", Html(path).c_str(), p.line, Html(p.text).c_str());
            break;
        case ConfigProblem::UnknownKey:
            LogWarning("%s, radek %d: neznamy klic %s.", Html(path).c_str(), p.line, Html(p.key).c_str());
            break;
        case ConfigProblem::BadValue:
            LogWarning("%s, radek %d: %s = %s nelze pouzit, plati vychozi hodnota.", Html(path).c_str(), p.line,
                       Html(p.key).c_str(), Html(p.text).c_str());
            break;
        }
    }
}

bool SavePlayerConfig(const PlayerConfig& config, ConfigDocument& doc, const std::string& path)
{
    // The document is updated before the write, so after a failed write it already holds the new
    // values while the function returns false.
    PutPlayerConfig(config, doc);
    if (WriteConfigFile(path, doc))
        return true;
    LogError("Nepodarilo se zapsat %s", Html(path).c_str());
    return false;
}
