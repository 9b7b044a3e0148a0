/*
 * Parses raw message bytes with GMime into a TReceivedMessage that tests compare field by field.
 * ParseReceived sets up the library, keeps the header block as sent, builds a GMime message from
 * an in-memory stream, and copies out the subject, the address lists, Date, Message-ID and the top
 * part's type. CollectPart gathers the leaf parts into the Parts vector passed as its callback
 * data. It is driven either by the multipart walk or called once on a single top part. If parsing
 * fails, Parsed stays false and only RawHeaders is filled.
 */
#include "received_message.h"

#include "app/mime_library.h"

#include <gmime/gmime.h>

namespace {

// Takes a newly allocated GLib string: it copies it, turning null into empty, then frees it with
// g_free. Any GMime call that returns an owned string can be wrapped this way.
std::string Take(char* text)
{
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

std::string Addresses(GMimeMessage* message, GMimeAddressType type)
{
    InternetAddressList* list = g_mime_message_get_addresses(message, type);
    // A missing list gives an empty string. FALSE asks for the decoded form instead of the RFC
    // 2047 encoded one.
    return list ? Take(internet_address_list_to_string(list, nullptr, FALSE)) : std::string();
}

void CollectPart(GMimeObject* parent, GMimeObject* part, gpointer data)
{
    (void)parent;
    // The multipart walk also visits containers, so only leaf parts are recorded here.
    if (!GMIME_IS_PART(part))
        return;
    auto* parts = static_cast<std::vector<TReceivedPart>*>(data);
    TReceivedPart out;
    GMimeContentType* type = g_mime_object_get_content_type(part);
    out.MimeType = Take(g_mime_content_type_get_mime_type(type));
    const char* charset = g_mime_content_type_get_parameter(type, "charset");
    out.Charset = charset ? charset : "";
    const char* encoding = g_mime_object_get_header(part, "Content-Transfer-Encoding");
    out.Encoding = encoding ? encoding : "";
    const char* name = g_mime_part_get_filename(GMIME_PART(part));
    out.FileName = name ? name : "";
    // Text parts go through GMime's text accessor, which yields UTF-8. Other parts are decoded by
    // writing their data wrapper into a memory stream.
    if (GMIME_IS_TEXT_PART(part)) {
        out.Content = Take(g_mime_text_part_get_text(GMIME_TEXT_PART(part)));
    } else if (GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(part))) {
        GMimeStream* stream = g_mime_stream_mem_new();
        g_mime_data_wrapper_write_to_stream(content, stream);
        // The byte array belongs to the memory stream, so it is copied before the stream is
        // unreferenced.
        GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
        out.Content.assign(reinterpret_cast<const char*>(bytes->data), bytes->len);
        g_object_unref(stream);
    }
    parts->push_back(std::move(out));
}

} // namespace

TReceivedMessage ParseReceived(const std::string& bytes)
{
    InitMimeLibrary();
    TReceivedMessage out;
    // If no blank line ends the headers, find returns npos and substr keeps the whole input as
    // RawHeaders.
    std::size_t end = bytes.find("\r\n\r\n");
    out.RawHeaders = bytes.substr(0, end);
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size());
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    g_object_unref(parser);
    g_object_unref(stream);
    if (!message)
        return out;
    out.Parsed = true;
    const char* subject = g_mime_message_get_subject(message);
    out.Subject = subject ? subject : "";
    out.From = Addresses(message, GMIME_ADDRESS_TYPE_FROM);
    out.To = Addresses(message, GMIME_ADDRESS_TYPE_TO);
    out.Cc = Addresses(message, GMIME_ADDRESS_TYPE_CC);
    out.ReplyTo = Addresses(message, GMIME_ADDRESS_TYPE_REPLY_TO);
    const char* date = g_mime_object_get_header(GMIME_OBJECT(message), "Date");
    out.Date = date ? date : "";
    const char* id = g_mime_message_get_message_id(message);
    out.MessageId = id ? id : "";
    GMimeObject* top = g_mime_message_get_mime_part(message);
    if (top) {
        out.MimeType = Take(g_mime_content_type_get_mime_type(g_mime_object_get_content_type(top)));
        // A multipart top part is walked recursively. A single-part message is handed to
        // CollectPart directly, so Parts still gets its one leaf.
        if (GMIME_IS_MULTIPART(top))
            g_mime_multipart_foreach(GMIME_MULTIPART(top), CollectPart, &out.Parts);
        else
            CollectPart(nullptr, top, &out.Parts);
    }
    g_object_unref(message);
    return out;
}
