#include "ui/messages/error_message_recipients.h"

#include "filtering/header_analysis.h"
#include "storage/message_record.h"

std::vector<std::string> ErrorMessageRecipients(const TMessageRecord& message, std::uint16_t bits)
{
    const std::string sender = message.HeaderValue("Sender");
    std::string address = MailboxAddress(sender);
    if (address.empty())
        address = MailboxAddress(message.From());
    const std::size_t at = address.find('@');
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
