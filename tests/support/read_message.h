#pragma once
#include "checking/message_reader.h"
#include "storage/html_format_mail.h"
#include "storage/message_record.h"

#include <cstdint>
#include <string>

// A raw message read into a record as a whole-message check reads it.
inline TMessageRecord ReadMessage(const std::string& raw, const std::string& name = "")
{
    static const THtmlFormatMail htmlFormat;
    TMessageReader reader("", htmlFormat);
    TMessageRecord message;
    reader.Read(raw, name, static_cast<std::int32_t>(raw.size()), message);
    return message;
}
