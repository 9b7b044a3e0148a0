#pragma once
#include <string>
#include <vector>

// A message as a receiver sees it, read back with GMime: texts in UTF-8.
struct TReceivedPart {
    std::string MimeType; // "text/plain"
    std::string Charset;
    std::string Encoding; // Content-Transfer-Encoding
    std::string FileName;
    std::string Content;  // decoded; text parts converted to UTF-8
};

struct TReceivedMessage {
    bool Parsed = false;
    std::string Subject;
    std::string From, To, Cc, ReplyTo; // the address lists as GMime writes them, decoded
    std::string Date;
    std::string MessageId;
    std::string MimeType; // of the top part
    std::vector<TReceivedPart> Parts; // the leaf parts in order
    std::string RawHeaders; // the header block as sent
};

TReceivedMessage ParseReceived(const std::string& bytes);
