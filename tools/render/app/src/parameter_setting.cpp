/*
 * Turns the text of a --set option into a parameter index, a value and an optional time, and later
 * turns that time into a frame number. resolveSetting needs the plug-in, since names, symbols and
 * the index range come from it, and throws UsageError for text it cannot accept. settingFrame
 * needs the sample rate and the render's length, and throws RenderError for a time at or past the
 * end. hasTime looks at the text alone, so it works before a plug-in is loaded.
 */
#include "app/parameter_setting.h"

#include "media/text_case.h"
#include "render/render_error.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace mellix::render {

namespace {

// More digits than this is more frames than any file holds.
constexpr std::size_t kMaxFrameDigits = 18;
// Beyond this a frame number no longer fits the frame arithmetic.
constexpr double kMaxFrame = 9.0e18;

// Strips spaces and tabs but no other whitespace; text made of nothing else comes back empty.
std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Empty text is false, so a missing number is refused rather than read as 0.
bool allDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [](unsigned char c) { return std::isdigit(c) != 0; });
}

std::string knownNames(const HostedPlugin& plugin) {
    std::string names;
    for (int i = 0; i < plugin.numParameters(); ++i)
        names += (i == 0 ? "" : ", ") + plugin.parameterName(i);
    return names;
}

// Expects digits only. Eighteen nines stay below the int64 limit of about 9.22e18, so strtoll
// cannot overflow; longer text becomes the maximum, which settingFrame words as beyond any file.
std::int64_t frameCount(const std::string& digits) {
    if (digits.size() > kMaxFrameDigits)
        return std::numeric_limits<std::int64_t>::max();
    return std::strtoll(digits.c_str(), nullptr, 10);
}

// The last character picks the unit: "1.5s" is 1.5 seconds, while "48000f" and plain "48000" are
// both frame 48000. The whole option text comes along for the messages.
SettingTime parseTime(const std::string& given, const std::string& setting) {
    const std::string time = trim(given);
    const auto refuse = [&](const std::string& why) {
        throw UsageError("--set " + setting + ": the time " + why +
                         "; give frames (48000f) or seconds (1.5s)");
    };
    if (time.empty())
        refuse("after @ is missing");
    SettingTime at;
    const char unit = time.back();
    if (unit == 's') {
        // strtod in the C locale (never changed here): a dot is the decimal mark.
        const std::string number = time.substr(0, time.size() - 1);
        char* end = nullptr;
        errno = 0;
        const double seconds = number.empty() ? 0.0 : std::strtod(number.c_str(), &end);
        // *end catches both trailing text, as in "1.5xs", and text with no number in it, where
        // strtod leaves end at the start.
        if (number.empty() || end == nullptr || *end != '\0')
            refuse("'" + time + "' is not a number of seconds");
        // strtod accepts "nan", and the test for negative times would let it through because
        // comparisons with NaN are false.
        if (std::isnan(seconds))
            refuse("'" + time + "' is not a number");
        if (seconds < 0.0)
            refuse("'" + time + "' is negative");
        at.unit = SettingTime::Unit::Seconds;
        at.seconds = seconds; // an overflow is +inf: past any end
        return at;
    }
    const std::string number = unit == 'f' ? time.substr(0, time.size() - 1) : time;
    // allDigits would refuse "-5" as well; this gives it the more exact message.
    if (number.size() > 1 && number[0] == '-' && allDigits(number.substr(1)))
        refuse("'" + time + "' is negative");
    if (!allDigits(number))
        refuse("'" + time + "' is not a whole number of frames");
    at.unit = SettingTime::Unit::Frames;
    at.frames = frameCount(number);
    return at;
}

} // namespace

bool hasTime(const std::string& text) {
    const auto equals = text.rfind('=');
    return equals != std::string::npos && text.find('@', equals) != std::string::npos;
}

ParameterSetting resolveSetting(const HostedPlugin& plugin, const std::string& text) {
    // The last equals sign splits the text, so a name may contain one: "A=B=0.5" gives the key
    // "A=B" and the value 0.5.
    const auto equals = text.rfind('=');
    if (equals == std::string::npos)
        throw UsageError("--set takes NAME=VALUE or INDEX=VALUE, not '" + text + "'");
    const std::string key = trim(text.substr(0, equals));
    std::string valueText = trim(text.substr(equals + 1));
    std::string timeText;
    const auto at = valueText.find('@');
    // An @ with nothing after it still counts as timed, so that parseTime can refuse it.
    const bool timed = at != std::string::npos;
    if (timed) {
        timeText = valueText.substr(at + 1);
        valueText = trim(valueText.substr(0, at));
    }

    int index = -1;
    // Names of all parameters are tried before symbols, and both before an index, so a parameter
    // named "3" wins over index 3. Among equal names the first wins.
    for (int i = 0; i < plugin.numParameters() && index < 0; ++i)
        if (lowerCase(plugin.parameterName(i)) == lowerCase(key))
            index = i;
    for (int i = 0; i < plugin.numParameters() && index < 0; ++i)
        if (lowerCase(plugin.parameterSymbol(i)) == lowerCase(key))
            index = i;
    if (index < 0 && allDigits(key)) {
        // Nine digits fit even a 32-bit long; a longer key becomes -1 and is reported as out of
        // range.
        const long number = key.size() > 9 ? -1 : std::strtol(key.c_str(), nullptr, 10);
        if (plugin.numParameters() < 1)
            throw UsageError("parameter index " + key + ": the plug-in has no parameters");
        if (number < 0 || number >= plugin.numParameters())
            throw UsageError("parameter index " + key + " is out of range: the plug-in has " +
                             std::to_string(plugin.numParameters()) + " parameters (0 to " +
                             std::to_string(plugin.numParameters() - 1) + ")");
        index = static_cast<int>(number);
    }
    if (index < 0)
        throw UsageError("unknown parameter '" + key + "' " +
                         (plugin.numParameters() < 1
                              ? "(the plug-in has no parameters)"
                              : "(the plug-in has: " + knownNames(plugin) + ")"));

    // strtod in the C locale (never changed here): a dot is the decimal mark.
    const std::string name = plugin.parameterName(index);
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // refuse a good value.
    errno = 0;
    const double value = valueText.empty() ? 0.0 : std::strtod(valueText.c_str(), &end);
    if (valueText.empty() || end == nullptr || *end != '\0' || errno == ERANGE ||
        !std::isfinite(value))
        throw UsageError("value '" + valueText + "' for parameter " + name + " is not a number");
    if (value < 0.0 || value > 1.0)
        throw UsageError("value " + valueText + " for parameter " + name +
                         " is outside the normalised range 0 to 1");
    ParameterSetting setting;
    setting.index = index;
    setting.value = static_cast<float>(value);
    setting.text = text;
    if (timed)
        setting.at = parseTime(timeText, text);
    return setting;
}

// A negative totalFrames means the length is unknown and skips the check against the end.
std::int64_t settingFrame(const ParameterSetting& setting, double sampleRate,
                          std::int64_t totalFrames) {
    std::int64_t frame = setting.at.frames;
    std::string where = std::to_string(frame);
    if (setting.at.unit == SettingTime::Unit::Seconds) {
        const double exact = setting.at.seconds * sampleRate;
        // 1.5 s at 48000 Hz is frame 72000. Infinity fails the comparison too, so llround is not
        // given a value it cannot represent.
        frame = exact < kMaxFrame ? std::llround(exact) : std::numeric_limits<std::int64_t>::max();
        where = exact < kMaxFrame ? std::to_string(frame) : "beyond any file";
    } else if (frame == std::numeric_limits<std::int64_t>::max()) {
        where = "beyond any file";
    }
    // Frames count from 0: with 96000 frames, 95999 is accepted and 96000 is refused.
    if (totalFrames >= 0 && frame >= totalFrames)
        throw RenderError("--set " + setting.text + ": the time (frame " + where +
                          ") is past the end of the render, which is " +
                          std::to_string(totalFrames) + " frames (the input and any --tail)");
    return frame;
}

} // namespace mellix::render
