/*
 * Wraps the loaded rule module: the constructor looks up its two exports, ModuleVersion and
 * ModuleDate read its build stamp, and Consult packs the message record and the texts the filter
 * context already prepared into the module's C structures, calls FilterMessage and copies back the
 * reason. Overrule puts the module's answer over the outcome of the program's own rules. One
 * process-wide proxy is kept behind a mutex and can be released, so that the install helpers can
 * replace the module file.
 */
#include "filtering/filters_dll_proxy.h"

#include "app/app_info.h"
#include "app/folders.h"
#include "app/global_names.h"
#include "filtering/filter_codes.h"
#include "filtering/filter_evaluation.h"
#include "filtering/filter_message_context.h"
#include "storage/message_record.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

namespace {

std::mutex gInstanceLock;
std::unique_ptr<TFiltersDllProxy> gInstance;

// The module's structures count parts in 16 bits, so with more than 65535 parts or attachments
// only the first 65535 are passed.
std::uint16_t CountOf(std::size_t n)
{
    return static_cast<std::uint16_t>(std::min<std::size_t>(n, 0xFFFF));
}

} // namespace

TFiltersDllProxy::TFiltersDllProxy() : TFiltersDllProxy(FiltersModulePath()) {}

TFiltersDllProxy::TFiltersDllProxy(const std::string& path) : Library(path)
{
    // A missing export leaves its pointer null, and ModuleVersion and Consult check for that
    // before any call.
    GetVersion = reinterpret_cast<TGetFiltersDllVersion>(Library.Symbol("GetFiltersDllVersion"));
    Filter = reinterpret_cast<TFilterMessage>(Library.Symbol("FilterMessage"));
}

std::uint32_t TFiltersDllProxy::ModuleVersion() const
{
    if (!GetVersion)
        return 0;
    std::uint16_t year = 0;
    std::uint8_t month = 0, day = 0, serial = 0;
    GetVersion(&year, &month, &day, &serial);
    // The four-digit year fills the top digits: year Y, month 3, day 7 and serial 2 give Y×1000000
    // + 30000 + 700 + 2, ten digits ending in 030702.
    return year * 1000000u + month * 10000u + day * 100u + serial;
}

TDateTime TFiltersDllProxy::ModuleDate() const
{
    std::uint32_t version = ModuleVersion();
    if (version == 0)
        return kEmptyDate;
    char digits[16];
    // Padding to ten digits keeps each field in place, so the first four digits read back as the
    // year and the next two pairs as month and day; the serial in the last two is ignored.
    std::snprintf(digits, sizeof digits, "%010u", static_cast<unsigned>(version));
    int year = 0, month = 0, day = 0;
    if (std::sscanf(digits, "%4d%2d%2d", &year, &month, &day) != 3)
        return kEmptyDate;
    TDateTime date = 0;
    return TryEncodeDate(year, month, day, date) ? date : kEmptyDate;
}

void TFiltersDllProxy::Overrule(TFilterOutcome& outcome, const TFilterMessageContext& context) const
{
    // The three kill results are final: the module is not asked and the outcome stands.
    if (outcome.Result != kKillAction && outcome.Result != kComplainAndKillAction
        && outcome.Result != kErrorAndKillAction) {
        std::string reason;
        std::uint16_t recipients = 0;
        std::uint8_t decided = Consult(outcome.Result, context, reason, recipients);
        if (decided != kNoMatch) {
            outcome.Result = decided;
            outcome.Reason = reason;
            // A module decision points at no rule record, so the position is 0, and its recipients
            // go into ActionExtInfo.
            outcome.RecordPosition = 0;
            outcome.ActionExtInfo = recipients;
        }
    }
    // Whatever reason earlier steps left, a final no-match ends with none.
    if (outcome.Result == kNoMatch)
        outcome.Reason.clear();
}

std::uint8_t TFiltersDllProxy::Consult(std::uint8_t currentResult, const TFilterMessageContext& context,
                                       std::string& reason, std::uint16_t& actionExtInfo) const
{
    // Without the module's export there is no decision.
    if (!Filter)
        return 255;

    // The module sees the texts the context prepared: the lower-cased text of each part
    // and, where the part has one, its compressed variant.
    const TMessageRecord& message = context.Message();
    const auto& textParts = message.TextParts();
    const auto& variants = context.TextParts();
    // The module's part array lines up index for index with the record's text parts; variants[i]
    // holds the context's forms of part i, index 0 the text and index 1 the compressed variant.
    std::vector<TFilterTextPartInfo> parts(CountOf(textParts.size()));
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const TTextPartInfo& part = textParts[i];
        const TFilterTextForms* text = i < variants.size() && !variants[i].empty() ? &variants[i][0] : nullptr;
        const TFilterTextForms* compressed = i < variants.size() && variants[i].size() > 1 ? &variants[i][1] : nullptr;
        // The second field is always 0; a part without prepared text passes an empty string, and
        // one without a compressed variant passes null for both of that variant's forms.
        parts[i] = {part.HeaderLength,
                    0,
                    part.TextLength,
                    part.Header.c_str(),
                    part.Text.c_str(),
                    text ? text->Lower.Text().c_str() : "",
                    compressed ? compressed->Received.Text().c_str() : nullptr,
                    compressed ? compressed->Lower.Text().c_str() : nullptr};
    }
    const auto& attachments = message.Attachments();
    std::vector<TFilterAttachmentInfo> attachmentInfos(CountOf(attachments.size()));
    for (std::size_t i = 0; i < attachmentInfos.size(); ++i) {
        const TAttachmentPartInfo& attachment = attachments[i];
        attachmentInfos[i] = {attachment.HeaderLength, attachment.FileNameLength, attachment.Header.c_str(),
                              attachment.FileName.c_str()};
    }

    // Every pointer in info and in the two arrays borrows a string owned by the message or the
    // context, both of which outlive this synchronous call.
    TFilterMessageInfo info{};
    info.Priority = message.Priority;
    info.DateSent = message.DateSent;
    info.Size = static_cast<std::uint32_t>(message.Size);
    info.HeaderTextLength = message.HeaderTextLength();
    info.TextPartCount = static_cast<std::uint16_t>(parts.size());
    info.AttachmentCount = static_cast<std::uint16_t>(attachmentInfos.size());
    info.HeaderText = message.HeaderText().c_str();
    info.LowerHeaderText = context.LowerHeaderText().c_str();
    info.Subject = context.Subject().Received.Text().c_str();
    info.LowerSubject = context.Subject().Lower.Text().c_str();
    info.TextParts = parts.empty() ? nullptr : parts.data();
    info.Attachments = attachmentInfos.empty() ? nullptr : attachmentInfos.data();

    char reasonBuffer[kFilterReasonSize] = {};
    // The module takes a signed code: the byte is read as int8, so 255 arrives as -1 and 254 as
    // -2, while codes up to 127 pass unchanged.
    std::int32_t current = static_cast<std::int8_t>(currentResult);
    // Only the low byte of the module's answer counts.
    std::uint8_t result = static_cast<std::uint8_t>(Filter(current, &info, reasonBuffer, &actionExtInfo) & 0xFF);
    if (result != 255)
        reason.assign(reasonBuffer, strnlen(reasonBuffer, sizeof reasonBuffer));
    return result;
}

TFiltersDllProxy& TFiltersDllProxy::Instance()
{
    // The mutex makes creation and release exclusive; after ReleaseInstance the next call
    // constructs a new proxy and so loads the module from its path again.
    std::lock_guard<std::mutex> lock(gInstanceLock);
    if (!gInstance)
        gInstance = std::make_unique<TFiltersDllProxy>();
    return *gInstance;
}

void TFiltersDllProxy::ReleaseInstance()
{
    std::lock_guard<std::mutex> lock(gInstanceLock);
    gInstance.reset();
}

bool TFiltersDllProxy::InstallPendingModule()
{
    return InstallWaitingFiltersModule();
}

bool TFiltersDllProxy::InstallShippedModule()
{
    std::string home = HomePath(kFiltersModuleName);
    std::string shipped = AppInfo().ExeFolder + kFiltersModuleName;
    std::error_code ec;
    // Nothing to do counts as success: the home path is the shipped file itself, the home already
    // has a module, or there is none beside the executable. An error inside exists reads as false.
    if (home == shipped || std::filesystem::exists(home, ec) || !std::filesystem::exists(shipped, ec))
        return true;
    // Success needs both a true return and an empty error code.
    return std::filesystem::copy_file(shipped, home, ec) && !ec;
}
