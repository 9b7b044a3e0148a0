#pragma once
#include "app/date_time.h"
#include "filters_module/filters_module.h"
#include "platform/shared_library.h"

#include <cstdint>
#include <string>

class TFilterMessageContext;
struct TFilterOutcome;

// One loaded rule module and its two entry points. Without the module, or without an
// export, the version is 0 and every consultation answers 255.
class TFiltersDllProxy {
public:
    TFiltersDllProxy(); // the module the program uses (FiltersModulePath)
    explicit TFiltersDllProxy(const std::string& path);
    TFiltersDllProxy(const TFiltersDllProxy&) = delete;
    TFiltersDllProxy& operator=(const TFiltersDllProxy&) = delete;

    bool IsLoaded() const { return Library.IsLoaded(); }

    // year × 1000000 + month × 10000 + day × 100 + build; 0 without the export.
    std::uint32_t ModuleVersion() const;
    // The date in the first eight of the version's ten digits; kEmptyDate for version 0
    // or an impossible date.
    TDateTime ModuleDate() const;

    // Asks the module about the context's message, classified as currentResult by the
    // program's rules (254 and 255 reach the module as -2 and -1). Returns the module's
    // result code, 255 for no decision; on a decision reason and actionExtInfo are set.
    // Thread-safe.
    std::uint8_t Consult(std::uint8_t currentResult, const TFilterMessageContext& context, std::string& reason,
                         std::uint16_t& actionExtInfo) const;
    // The module's say on the rules' outcome: consulted unless the rules kill; a
    // decision replaces the outcome. No match ends with an empty reason.
    void Overrule(TFilterOutcome& outcome, const TFilterMessageContext& context) const;

    // The process-wide proxy: created on first use (on the main thread, before any
    // check runs) and kept until released; the next use loads the module again.
    static TFiltersDllProxy& Instance();
    static void ReleaseInstance();

    // Copies a module waiting in Updates/ over the home's module and deletes the
    // waiting file; true only when both succeeded. Only while the module is released.
    static bool InstallPendingModule();
    // Copies the module shipped beside the executable into a home that has none; false
    // only when there was one to copy and the copy failed.
    static bool InstallShippedModule();

private:
    TSharedLibrary Library;
    TGetFiltersDllVersion GetVersion = nullptr;
    TFilterMessage Filter = nullptr;
};
