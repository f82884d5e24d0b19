#include "JsonDocument.h"

#include "Commands.h"
#include "Cp1252.h"
#include "PersonFields.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// A JSON member of a person: a field, or (no member) the groups.
struct JsonMember {
    const char* key;
    CString CPerson::*member;
};

CString TextFromJson(const nlohmann::json& value, const std::string& where) {
    if (!value.is_string())
        throw CUsageError(where + " is not a text");
    const auto result = cp1252::FromUtf8(value.get_ref<const std::string&>());
    if (!result.ok) {
        if (result.badCodePoint == 0)
            throw CUsageError(where + " is not valid UTF-8");
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(result.badCodePoint));
        throw CUsageError(where + " holds the character " + code +
                          ", which Windows-1252 cannot hold");
    }
    return result.bytes;
}

void NamesFromJson(const nlohmann::json& value, const std::string& where, CStringList& names) {
    if (!value.is_array())
        throw CUsageError(where + " is not a list of texts");
    for (std::size_t i = 0; i < value.size(); ++i)
        names.push_back(TextFromJson(value[i], where + " entry " + std::to_string(i + 1)));
}

// A text as a JSON string, escaped as nlohmann::json's dump escapes it.
void AppendJsonText(std::string& out, std::string_view bytes) {
    static const char* const kHex = "0123456789abcdef";
    out += '"';
    for (char c : cp1252::ToUtf8(bytes)) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (u < 0x20) {
                out += "\\u00";
                out += kHex[u >> 4];
                out += kHex[u & 15];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// A list of names as an array indented by two blanks, its entries at indent
// and two more.
void AppendNames(std::string& out, const CStringList& names, std::string_view indent) {
    if (names.empty()) {
        out += "[]";
        return;
    }
    const char* separator = "[\n";
    for (const CString& name : names) {
        out += separator;
        separator = ",\n";
        out += indent;
        out += "  ";
        AppendJsonText(out, name);
    }
    out += '\n';
    out += indent;
    out += ']';
}

// A person's members in the order of their keys.
std::vector<JsonMember> KeyOrder() {
    std::vector<JsonMember> order{{"groups", nullptr}};
    for (const PersonField& field : kPersonFields)
        order.push_back({field.jsonName, field.member});
    std::sort(order.begin(), order.end(), [](const JsonMember& a, const JsonMember& b) {
        return std::strcmp(a.key, b.key) < 0;
    });
    return order;
}

void AppendPerson(std::string& out, const CPerson& person) {
    static const std::vector<JsonMember> kOrder = KeyOrder();
    const char* separator = "{\n";
    for (const JsonMember& field : kOrder) {
        out += separator;
        separator = ",\n";
        out += "      \"";
        out += field.key;
        out += "\": ";
        if (field.member)
            AppendJsonText(out, person.*field.member);
        else
            AppendNames(out, person.m_groups, "      ");
    }
    out += "\n    }";
}

} // namespace

void WriteDocumentJson(const CQorDoc& doc, COutputSink& out) {
    std::string text = "{\n  \"groups\": ";
    AppendNames(text, doc.m_groupList, "  ");
    text += ",\n  \"persons\": ";
    if (doc.m_personList.IsEmpty()) {
        text += "[]";
    } else {
        const char* separator = "[\n    ";
        for (const CPerson* person : doc.m_personList) {
            text += separator;
            separator = ",\n    ";
            AppendPerson(text, *person);
            if (text.size() >= (1u << 20)) {
                out.Write(text.data(), text.size());
                text.clear();
            }
        }
        text += "\n  ]";
    }
    text += "\n}\n";
    out.Write(text.data(), text.size());
}

void JsonToDocument(const nlohmann::json& json, CQorDoc& doc) {
    if (!json.is_object())
        throw CUsageError("the JSON is not an object with \"groups\" and \"persons\"");
    if (json.contains("groups"))
        NamesFromJson(json["groups"], "the group list", doc.m_groupList);
    if (!json.contains("persons"))
        return;
    const auto& persons = json["persons"];
    if (!persons.is_array())
        throw CUsageError("\"persons\" is not a list");
    for (std::size_t i = 0; i < persons.size(); ++i) {
        const auto& entry = persons[i];
        std::string who = "person " + std::to_string(i + 1);
        if (!entry.is_object())
            throw CUsageError(who + " is not an object");
        if (entry.contains("name") && entry["name"].is_string())
            who += " (" + entry["name"].get<std::string>() + ")";
        auto person = std::make_unique<CPerson>();
        for (const PersonField& field : kPersonFields)
            if (entry.contains(field.jsonName))
                (*person).*field.member = TextFromJson(entry[field.jsonName],
                                                       who + ", field \"" + field.jsonName + "\",");
        if (entry.contains("groups"))
            NamesFromJson(entry["groups"], who + ", field \"groups\",", person->m_groups);
        doc.m_personList.AddTail(person.release());
    }
}
