/*
 * Forms the error message's recipients from a stored message's header fields and the recipient
 * bits. It also says why sending is refused: no template, a missing template file, or no
 * recipients, checked in that order.
 */
#include "ui/messages/error_message_recipients.h"

#include "filtering/header_analysis.h"
#include "storage/message_record.h"
#include "ui/common/qt_text.h"

#include <filesystem>

std::vector<std::string> ErrorMessageRecipients(const TMessageRecord& message, std::uint16_t bits)
{
    const std::string sender = message.HeaderValue("Sender");
    std::string address = MailboxAddress(sender);
    if (address.empty())
        address = MailboxAddress(message.From());
    const std::size_t at = address.find('@');
    // Everything after the first '@'; an address without one gives no domain, and then the admin
    // recipients are skipped.
    const std::string domain = at == std::string::npos ? std::string() : address.substr(at + 1);

    std::vector<std::string> recipients;
    const auto add = [&recipients](const std::string& recipient) {
        if (!recipient.empty())
            recipients.push_back(recipient);
    };
    if (bits & 1)
        add(sender.empty() ? message.From() : sender);
    if (bits & 2)
        add(message.HeaderValue("Reply-To"));
    const char* const admins[] = {"abuse@", "postmaster@", "webmaster@"};
    for (int i = 0; i < 3; ++i)
        if ((bits & (4 << i)) && !domain.empty())
            add(admins[i] + domain);
    return recipients;
}

QString ErrorMessageRefusal(const std::string& templateFile, const std::vector<std::string>& recipients)
{
    if (templateFile.empty())
        return QStringLiteral("没有选择报错邮件模板，报错邮件没有发送。请在“工具 ▸ 选项”的“投诉”页选择一个模板。");
    // The error-code overload keeps a failed file-system query from throwing; such a path counts
    // as no file.
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(templateFile, ignored))
        return QStringLiteral("报错邮件模板 %1 不存在，报错邮件没有发送。请在“工具 ▸ 选项”的“投诉”页重新选择模板。")
            .arg(PathToQString(templateFile));
    if (recipients.empty())
        return QStringLiteral("这封邮件里没有报错邮件的收件人（例如没有回复地址），报错邮件没有发送。"
                              "请在“工具 ▸ 选项”的“投诉”页选择其他收件人。");
    return QString();
}
