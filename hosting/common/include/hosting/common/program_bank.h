// VST 2.4's programs and banks, which no other format has: a plug-in holds
// a bank of programs, one of them current, each with a name; its state
// comes whole (HostedPlugin::state) or as the current program's. A preset
// file for it carries its id and version.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace mellix::hosting {

class ProgramBank {
  public:
    virtual ~ProgramBank() = default;

    // The id and version a .fxp/.fxb file for this plug-in carries.
    virtual std::int32_t presetId() const = 0;
    virtual std::int32_t presetVersion() const = 0;
    virtual int numPrograms() const = 0;
    virtual int currentProgram() const = 0;
    virtual void setProgram(int program) = 0;
    virtual std::string programName() const = 0;
    virtual void setProgramName(const std::string& name) = 0;
    virtual std::vector<std::uint8_t> programState() const = 0;
    virtual void setProgramState(std::span<const std::uint8_t> bytes) = 0;
};

} // namespace mellix::hosting
