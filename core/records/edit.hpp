/*
 * Each change is a small value type with a `tag` that names it and a `fields()` list of what it
 * carries; the variant in `Edit` holds one of them. A call's text comes in through
 * `edit_from_json`, the alternative held says which change to make, and the inverse leaves through
 * `edit_to_json` in the same shape. Edits that delete carry little more than a key, while the
 * restoring ones carry the content, so an inverse has to be gathered before the data is gone.
 * These types hold values without checking them. A new edit needs both its struct and a place in
 * the variant.
 */
#pragma once
// `Edit`: one change to the reference data, the argument `edit` of `registry_edit`.
// Applying one gives its inverse, which the interface keeps and sends back as a new
// edit to undo; so every variant is written as well as read, and what is written
// reads back equal. JSON: {"op":"<tag>", fields in declared order...}, or the array
// form ["<tag>", fields...].
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

#include "base/result.hpp"
#include "records/deleted_category.hpp"
#include "records/fields.hpp"

namespace korvelin::records {

// The variants, in the order an unknown tag lists them.
namespace edit {

// Holds only the new name. The same type with the old name reverses it, so the old name has to be
// read before it is overwritten.
struct RenameAccount {
    static constexpr std::string_view record_name = "RenameAccount";
    static constexpr std::string_view tag = "rename_account";
    std::string folder;  // the account, "<банк>/<счёт>"
    std::string name;
    // The order here is also the order of the array form: ["rename_account", folder, name].
    // Swapping the entries would swap the meaning of such input, and both being strings, no type
    // error would show it.
    static constexpr auto fields() {
        return std::tuple{field("folder", &RenameAccount::folder), field("name", &RenameAccount::name)};
    }
    friend bool operator==(const RenameAccount&, const RenameAccount&) = default;
};

// States the wanted value instead of toggling, so sending it twice asks for the same result.
struct SetArchived {
    static constexpr std::string_view record_name = "SetArchived";
    static constexpr std::string_view tag = "set_archived";
    std::string folder;
    bool archived = false;
    static constexpr auto fields() {
        return std::tuple{field("folder", &SetArchived::folder), field("archived", &SetArchived::archived)};
    }
    friend bool operator==(const SetArchived&, const SetArchived&) = default;
};

// An absent `folder` is a request of its own, which is why it is an optional and not an empty
// string.
struct AddContract {
    static constexpr std::string_view record_name = "AddContract";
    static constexpr std::string_view tag = "add_contract";
    std::string bank;
    std::string number;                 // account number or IBAN as the statement prints it
    std::optional<std::string> folder;  // the account that takes it; none makes a new one
    std::string name;
    // The optional `folder` stands third, before `name`, so in the array form its position has to
    // be kept in mind.
    static constexpr auto fields() {
        return std::tuple{field("bank", &AddContract::bank), field("number", &AddContract::number),
                          field("folder", &AddContract::folder), field("name", &AddContract::name)};
    }
    friend bool operator==(const AddContract&, const AddContract&) = default;
};

// Has no id, since the party does not exist yet. `DeleteParty` takes one, so undoing an addition
// needs the id the new party was given.
struct AddParty {
    static constexpr std::string_view record_name = "AddParty";
    static constexpr std::string_view tag = "add_party";
    std::string label;
    std::string incoming;  // "income" or "refund"
    static constexpr auto fields() {
        return std::tuple{field("label", &AddParty::label), field("incoming", &AddParty::incoming)};
    }
    friend bool operator==(const AddParty&, const AddParty&) = default;
};

// Neither text is optional: to change only the label, the caller has to send the present
// `incoming` along with it.
struct UpdateParty {
    static constexpr std::string_view record_name = "UpdateParty";
    static constexpr std::string_view tag = "update_party";
    std::int64_t id = 0;
    std::string label;
    std::string incoming;
    static constexpr auto fields() {
        return std::tuple{field("id", &UpdateParty::id), field("label", &UpdateParty::label),
                          field("incoming", &UpdateParty::incoming)};
    }
    friend bool operator==(const UpdateParty&, const UpdateParty&) = default;
};

// The variant has restoring edits for aliases, category rules and categories, but none for a
// party.
struct DeleteParty {
    static constexpr std::string_view record_name = "DeleteParty";
    static constexpr std::string_view tag = "delete_party";
    std::int64_t id = 0;
    // With a single entry the braces deduce a tuple of one element only as long as `field` does
    // not itself return a tuple or a pair, which would be unpacked instead. The same holds for the
    // other one-field edits.
    static constexpr auto fields() { return std::tuple{field("id", &DeleteParty::id)}; }
    friend bool operator==(const DeleteParty&, const DeleteParty&) = default;
};

// An alias belongs to a party, given by id, or to a contract, given by number. The type itself
// permits both or neither to be set, so code that takes this edit cannot assume exactly one.
struct AddAlias {
    static constexpr std::string_view record_name = "AddAlias";
    static constexpr std::string_view tag = "add_alias";
    std::optional<std::int64_t> party;
    std::optional<std::string> contract;  // contract number
    std::string pattern;
    static constexpr auto fields() {
        return std::tuple{field("party", &AddAlias::party), field("contract", &AddAlias::contract),
                          field("pattern", &AddAlias::pattern)};
    }
    friend bool operator==(const AddAlias&, const AddAlias&) = default;
};

// The id is enough whichever kind of owner the alias has. Owner and pattern have to be read before
// the deletion, because `RestoreAlias` carries them.
struct DeleteAlias {
    static constexpr std::string_view record_name = "DeleteAlias";
    static constexpr std::string_view tag = "delete_alias";
    std::int64_t id = 0;
    static constexpr auto fields() { return std::tuple{field("id", &DeleteAlias::id)}; }
    friend bool operator==(const DeleteAlias&, const DeleteAlias&) = default;
};

struct SetCard {
    static constexpr std::string_view record_name = "SetCard";
    static constexpr std::string_view tag = "set_card";
    // Being text keeps leading zeros, so "0042" does not become 42, and leaves room for the
    // "default" that `CardRow` mentions.
    std::string tail;    // last four digits, as text
    // Refers to the holder by label, where edits such as `SetSource` use the party's id.
    std::string holder;  // label of the owner or a party
    static constexpr auto fields() {
        return std::tuple{field("tail", &SetCard::tail), field("holder", &SetCard::holder)};
    }
    friend bool operator==(const SetCard&, const SetCard&) = default;
};

// `tail` is the key, as in `SetCard`; a card row has no id.
struct DeleteCard {
    static constexpr std::string_view record_name = "DeleteCard";
    static constexpr std::string_view tag = "delete_card";
    std::string tail;
    static constexpr auto fields() { return std::tuple{field("tail", &DeleteCard::tail)}; }
    friend bool operator==(const DeleteCard&, const DeleteCard&) = default;
};

// Label and pattern travel in one edit, with no id for either; `MarkUntracked` has the same pair
// and a bank.
struct Mark {
    static constexpr std::string_view record_name = "Mark";
    static constexpr std::string_view tag = "mark";
    std::string label;
    std::string pattern;
    static constexpr auto fields() {
        return std::tuple{field("label", &Mark::label), field("pattern", &Mark::pattern)};
    }
    friend bool operator==(const Mark&, const Mark&) = default;
};

// `CategoryEntry` lists the words used for a category's kind; the plain string here does not limit
// itself to them.
struct AddCategory {
    static constexpr std::string_view record_name = "AddCategory";
    static constexpr std::string_view tag = "add_category";
    std::string name;
    std::string kind;
    static constexpr auto fields() {
        return std::tuple{field("name", &AddCategory::name), field("kind", &AddCategory::kind)};
    }
    friend bool operator==(const AddCategory&, const AddCategory&) = default;
};

// Name and kind are sent together even if only one changes. The `code` shown by `CategoryEntry`
// has no member here, so this edit cannot carry a change to it.
struct UpdateCategory {
    static constexpr std::string_view record_name = "UpdateCategory";
    static constexpr std::string_view tag = "update_category";
    std::int64_t id = 0;
    std::string name;
    std::string kind;
    static constexpr auto fields() {
        return std::tuple{field("id", &UpdateCategory::id), field("name", &UpdateCategory::name),
                          field("kind", &UpdateCategory::kind)};
    }
    friend bool operator==(const UpdateCategory&, const UpdateCategory&) = default;
};

// An id is enough to delete but not to undo: `RestoreCategory` needs a whole `DeletedCategory`,
// which has to be collected first.
struct DeleteCategory {
    static constexpr std::string_view record_name = "DeleteCategory";
    static constexpr std::string_view tag = "delete_category";
    std::int64_t id = 0;
    static constexpr auto fields() { return std::tuple{field("id", &DeleteCategory::id)}; }
    friend bool operator==(const DeleteCategory&, const DeleteCategory&) = default;
};

struct AddCategoryRule {
    static constexpr std::string_view record_name = "AddCategoryRule";
    static constexpr std::string_view tag = "add_category_rule";
    std::int64_t category = 0;  // category id
    // One string whatever the form: a prefix such as "re:" or "mcc:" stays part of it and is not
    // split off here.
    std::string pattern;
    static constexpr auto fields() {
        return std::tuple{field("category", &AddCategoryRule::category), field("pattern", &AddCategoryRule::pattern)};
    }
    friend bool operator==(const AddCategoryRule&, const AddCategoryRule&) = default;
};

// This `id` is the rule's own, while `AddCategoryRule::category` is the category's. Both are plain
// 64-bit integers, so the compiler will not catch a mix-up.
struct DeleteCategoryRule {
    static constexpr std::string_view record_name = "DeleteCategoryRule";
    static constexpr std::string_view tag = "delete_category_rule";
    std::int64_t id = 0;
    static constexpr auto fields() { return std::tuple{field("id", &DeleteCategoryRule::id)}; }
    friend bool operator==(const DeleteCategoryRule&, const DeleteCategoryRule&) = default;
};

// Setting and removing share one type, so it can serve as its own inverse: after a change from
// category 3 to 7 the inverse holds 3, and after a first assignment it holds none.
struct SetPartyCategory {
    static constexpr std::string_view record_name = "SetPartyCategory";
    static constexpr std::string_view tag = "set_party_category";
    std::int64_t party = 0;
    std::optional<std::int64_t> category;  // none removes it
    static constexpr auto fields() {
        return std::tuple{field("party", &SetPartyCategory::party), field("category", &SetPartyCategory::category)};
    }
    friend bool operator==(const SetPartyCategory&, const SetPartyCategory&) = default;
};

// Flag and days are sent together, so turning the flag alone still means sending the days to keep.
// They are raw text here, and need parsing before they can become the numbers of
// `PayoutSource::days`.
struct SetSource {
    static constexpr std::string_view record_name = "SetSource";
    static constexpr std::string_view tag = "set_source";
    std::int64_t party = 0;
    bool distribute = false;
    std::string days;  // pay days as typed; empty for none
    static constexpr auto fields() {
        return std::tuple{field("party", &SetSource::party), field("distribute", &SetSource::distribute),
                          field("days", &SetSource::days)};
    }
    friend bool operator==(const SetSource&, const SetSource&) = default;
};

// The absence of a bank is an empty string here, not an empty optional as with
// `AddContract::folder`, so test it with `empty()`.
struct MarkUntracked {
    static constexpr std::string_view record_name = "MarkUntracked";
    static constexpr std::string_view tag = "mark_untracked";
    std::string label;
    std::string bank;  // empty for none
    std::string pattern;
    static constexpr auto fields() {
        return std::tuple{field("label", &MarkUntracked::label), field("bank", &MarkUntracked::bank),
                          field("pattern", &MarkUntracked::pattern)};
    }
    friend bool operator==(const MarkUntracked&, const MarkUntracked&) = default;
};

// Works on a party that already has an id, where `MarkUntracked` starts from a label and a
// pattern. An inverse is a single `Edit`, and `drop_alias` lets that one value both change the
// mark and delete an alias.
struct SetUntracked {
    static constexpr std::string_view record_name = "SetUntracked";
    static constexpr std::string_view tag = "set_untracked";
    std::int64_t party = 0;
    bool untracked = false;
    std::string bank;                        // empty for none
    std::optional<std::int64_t> drop_alias;  // alias of the party deleted with it
    static constexpr auto fields() {
        return std::tuple{field("party", &SetUntracked::party), field("untracked", &SetUntracked::untracked),
                          field("bank", &SetUntracked::bank), field("drop_alias", &SetUntracked::drop_alias)};
    }
    friend bool operator==(const SetUntracked&, const SetUntracked&) = default;
};

// None and 0 are different requests: none removes the choice, while 0 would be taken as an id.
// Test the optional itself, not the number in it.
struct SetOpCategory {
    static constexpr std::string_view record_name = "SetOpCategory";
    static constexpr std::string_view tag = "set_op_category";
    std::int64_t operation = 0;
    std::optional<std::int64_t> category;  // none removes the hand-picked one
    static constexpr auto fields() {
        return std::tuple{field("operation", &SetOpCategory::operation), field("category", &SetOpCategory::category)};
    }
    friend bool operator==(const SetOpCategory&, const SetOpCategory&) = default;
};

// Only the id travels; what to change has to come from the stored proposal. Undoing takes more
// than the id, see `UnapplyProposal`.
struct ApplyProposal {
    static constexpr std::string_view record_name = "ApplyProposal";
    static constexpr std::string_view tag = "apply_proposal";
    std::int64_t id = 0;
    static constexpr auto fields() { return std::tuple{field("id", &ApplyProposal::id)}; }
    friend bool operator==(const ApplyProposal&, const ApplyProposal&) = default;
};

// Same shape as `ApplyProposal`, so the tag alone separates them: {"op":"apply_proposal","id":7}
// against {"op":"reject_proposal","id":7}.
struct RejectProposal {
    static constexpr std::string_view record_name = "RejectProposal";
    static constexpr std::string_view tag = "reject_proposal";
    std::int64_t id = 0;
    static constexpr auto fields() { return std::tuple{field("id", &RejectProposal::id)}; }
    friend bool operator==(const RejectProposal&, const RejectProposal&) = default;
};

// The members of `AddAlias` with the old id in front. Bringing the alias back under that id keeps
// other references to it usable, such as an undo step that names it by number.
struct RestoreAlias {
    static constexpr std::string_view record_name = "RestoreAlias";
    static constexpr std::string_view tag = "restore_alias";
    std::int64_t id = 0;
    std::optional<std::int64_t> party;
    std::optional<std::string> contract;
    std::string pattern;
    static constexpr auto fields() {
        return std::tuple{field("id", &RestoreAlias::id), field("party", &RestoreAlias::party),
                          field("contract", &RestoreAlias::contract), field("pattern", &RestoreAlias::pattern)};
    }
    friend bool operator==(const RestoreAlias&, const RestoreAlias&) = default;
};

// Two ids stand side by side, the rule's and then the category's: ["restore_category_rule", 12, 3,
// "mcc:…"] is rule 12 of category 3.
struct RestoreCategoryRule {
    static constexpr std::string_view record_name = "RestoreCategoryRule";
    static constexpr std::string_view tag = "restore_category_rule";
    std::int64_t id = 0;
    std::int64_t category = 0;
    std::string pattern;
    static constexpr auto fields() {
        return std::tuple{field("id", &RestoreCategoryRule::id), field("category", &RestoreCategoryRule::category),
                          field("pattern", &RestoreCategoryRule::pattern)};
    }
    friend bool operator==(const RestoreCategoryRule&, const RestoreCategoryRule&) = default;
};

// `category` is a whole nested record here, while in the other edits a member of that name is an
// id. The defaulted `==` below therefore needs `DeletedCategory` to be comparable too.
struct RestoreCategory {
    static constexpr std::string_view record_name = "RestoreCategory";
    static constexpr std::string_view tag = "restore_category";
    DeletedCategory category;
    static constexpr auto fields() { return std::tuple{field("category", &RestoreCategory::category)}; }
    friend bool operator==(const RestoreCategory&, const RestoreCategory&) = default;
};

// The state before applying cannot be worked out from the id afterwards, so it is noted in the
// edit. If proposal 7 replaced the hand-picked category 3 of an operation, its inverse holds `id`
// 7, `remove_rule` false and `previous` 3.
struct UnapplyProposal {
    static constexpr std::string_view record_name = "UnapplyProposal";
    static constexpr std::string_view tag = "unapply_proposal";
    std::int64_t id = 0;
    // False when applying added no rule, so that undoing does not remove one that was there
    // already.
    bool remove_rule = false;              // applying added the rule
    // None means there is no earlier choice to put back.
    std::optional<std::int64_t> previous;  // the operation's hand-picked category before
    static constexpr auto fields() {
        return std::tuple{field("id", &UnapplyProposal::id), field("remove_rule", &UnapplyProposal::remove_rule),
                          field("previous", &UnapplyProposal::previous)};
    }
    friend bool operator==(const UnapplyProposal&, const UnapplyProposal&) = default;
};

}  // namespace edit

// A default `Edit` is not empty: it holds the first alternative, a `RenameAccount` with empty
// strings. That is why "no inverse" is passed as an empty `std::optional<Edit>`. JSON names an
// alternative by its tag and not by its index, so reordering the list does not change the meaning
// of edits already written, though it does change the default and the order in which tags are
// listed.
struct Edit {
    static constexpr std::string_view record_name = "Edit";
    // In the object form the tag sits beside the edit's own fields, so no edit may have a field
    // called "op".
    static constexpr std::string_view tag_key = "op";
    std::variant<edit::RenameAccount, edit::SetArchived, edit::AddContract, edit::AddParty, edit::UpdateParty,
                 edit::DeleteParty, edit::AddAlias, edit::DeleteAlias, edit::SetCard, edit::DeleteCard, edit::Mark,
                 edit::AddCategory, edit::UpdateCategory, edit::DeleteCategory, edit::AddCategoryRule,
                 edit::DeleteCategoryRule, edit::SetPartyCategory, edit::SetSource, edit::MarkUntracked,
                 edit::SetUntracked, edit::SetOpCategory, edit::ApplyProposal, edit::RejectProposal, edit::RestoreAlias,
                 edit::RestoreCategoryRule, edit::RestoreCategory, edit::UnapplyProposal>
        value;

    // Equal only if both hold the same alternative with equal members: an `ApplyProposal` and a
    // `RejectProposal` with the same id differ.
    friend bool operator==(const Edit&, const Edit&) = default;
};

// The edit of a `registry_edit` call's JSON text; a failure is the framed text
// "команда registry_edit: аргумент edit — ...".
Result<Edit> edit_from_json(std::string_view call_json);

// The answer of `registry_edit`: the inverse edit, or null when there is none.
std::string edit_to_json(const std::optional<Edit>& edit);

}  // namespace korvelin::records
