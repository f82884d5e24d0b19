/*
 * Turns a document into a JSON tree and fills a document from one. Both directions walk
 * kPersonFields, so a text field added to that table is written and read alike; the group lists
 * are handled beside it. Reading throws CUsageError at the first unfit value, and what was put in
 * the document before that stays there.
 */
#include "JsonDocument.h"

#include "Commands.h"
#include "Cp1252.h"
#include "PersonFields.h"

#include <cstdio>
#include <memory>

namespace {

nlohmann::json NamesToJson(const CStringList& names) {
    auto array = nlohmann::json::array();
    for (const auto& name : names)
        array.push_back(cp1252::ToUtf8(name));
    return array;
}

CString TextFromJson(const nlohmann::json& value, const std::string& where) {
    if (!value.is_string())
        throw CUsageError(where + " is not a text");
    const auto result = cp1252::FromUtf8(value.get_ref<const std::string&>());
    if (!result.ok) {
        // Zero marks text that is no UTF-8 at all; otherwise the character was decoded and is
        // named, 0x41F as U+041F.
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
    // Messages count from 1: the text at index 0 is reported as "entry 1".
    for (std::size_t i = 0; i < value.size(); ++i)
        names.push_back(TextFromJson(value[i], where + " entry " + std::to_string(i + 1)));
}

} // namespace

nlohmann::json DocumentToJson(const CQorDoc& doc) {
    auto persons = nlohmann::json::array();
    for (const CPerson* person : doc.m_personList) {
        nlohmann::json entry = nlohmann::json::object();
        for (const PersonField& field : kPersonFields)
            entry[field.jsonName] = cp1252::ToUtf8((*person).*field.member);
        entry["groups"] = NamesToJson(person->m_groups);
        persons.push_back(std::move(entry));
    }
    nlohmann::json json = nlohmann::json::object();
    json["groups"] = NamesToJson(doc.m_groupList);
    json["persons"] = std::move(persons);
    return json;
}

void JsonToDocument(const nlohmann::json& json, CQorDoc& doc) {
    if (!json.is_object())
        throw CUsageError("the JSON is not an object with \"groups\" and \"persons\"");
    if (json.contains("groups"))
        NamesFromJson(json["groups"], "the group list", doc.m_groupList);
    // Both keys are optional; without this one the document gets no persons.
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
        // The type is asked first, as get<std::string>() throws the library's own exception on
        // anything but a string.
        if (entry.contains("name") && entry["name"].is_string())
            who += " (" + entry["name"].get<std::string>() + ")";
        // The unique_ptr frees the person if a field throws; release() gives the pointer to the
        // list once all are read.
        auto person = std::make_unique<CPerson>();
        // A key that is absent leaves the member as the CPerson constructor set it.
        for (const PersonField& field : kPersonFields)
            if (entry.contains(field.jsonName))
                (*person).*field.member = TextFromJson(entry[field.jsonName],
                                                       who + ", field \"" + field.jsonName + "\",");
        if (entry.contains("groups"))
            NamesFromJson(entry["groups"], who + ", field \"groups\",", person->m_groups);
        doc.m_personList.AddTail(person.release());
    }
}
