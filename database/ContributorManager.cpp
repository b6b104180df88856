/*
 * Keeps the model's contributor record in a named dictionary attached to the root component. The
 * record holds user ids and nicknames as parallel arrays, plus a version and the last modifier's
 * text. Reads go through FindDictionary and return empty results when the model, root or
 * dictionary is absent. Writes create the dictionary on demand. Most operations do nothing while
 * disabled, and a counter of unsaved operations posts a notice whenever it becomes zero or
 * nonzero.
 */
#include "database/ContributorManager.h"

#include <algorithm>

#include "database/AttributeContainer.h"
#include "database/AttributeNamed.h"
#include "database/DefinitionList.h"
#include "database/IComponent.h"
#include "database/IComponentDefinition.h"
#include "database/IModelContext.h"
#include "database/VersionInfo.h"
#include "support/NotificationCenter.h"
#include "support/NotificationNames.h"

using orbisk::utils::CTypedValue;

namespace {

constexpr wchar_t kDictionaryName[] = L"QZP_ContributorsInfo";
constexpr wchar_t kUserIdsKey[] = L"UserIdsKey";
constexpr wchar_t kNicknamesKey[] = L"NicknamesKey";
constexpr wchar_t kVersionKey[] = L"VersionKey";
constexpr wchar_t kLastModifiedByKey[] = L"LastModifiedByKey";
constexpr wchar_t kContributorsProperty[] = L"Contributors";
constexpr int32_t kDictionaryVersion = 1000;
// The attribute's own word, which every save format stores: the dictionary is marked with 1.
constexpr uint32_t kDictionaryFlags = 1;
// Files of earlier versions kept no last modifier.
constexpr int32_t kFirstVersionWithLastModifier = 7;

CAttributeNamed* FindContributorDictionary(const CEntity& entity)
{
    const CAttributeContainer* container = entity.GetAttributeContainer();
    if (!container)
        return nullptr;
    return As<CAttributeNamed>(container->FindNamed(kEntityAttributeNamed, kDictionaryName));
}

CContributorManager::ArrayRef ArrayOf(const CTypedValue& value)
{
    if (value.GetType() != orbisk::utils::kTypeArray)
        return {};
    return value.GetArray();
}

int CountOf(const CContributorManager::ArrayRef& array)
{
    return array ? static_cast<int>(array->values.size()) : 0;
}

}  // namespace

// Any last modifier already stored on the root is dropped, without a notice.
CContributorManager::CContributorManager(IModelContext* model) : m_model(model)
{
    RemoveLastModifiedBy(false);
}

// Returns the former state so that a caller can put it back.
bool CContributorManager::SetEnabled(bool enabled)
{
    const bool previous = m_enabled;
    m_enabled = enabled;
    return previous;
}

CAttributeNamed* CContributorManager::FindDictionary() const
{
    CEntity* root = m_model ? m_model->GetRootComponent() : nullptr;
    return root ? FindContributorDictionary(*root) : nullptr;
}

CAttributeNamed* CContributorManager::GetOrCreateDictionary()
{
    if (CAttributeNamed* found = FindDictionary())
        return found;
    CEntity* root = m_model ? m_model->GetRootComponent() : nullptr;
    if (!root)
        return nullptr;
    auto* dictionary = new CAttributeNamed(kDictionaryName);
    // A new dictionary starts with the flag word and the version entry, and is attached to the
    // root before it is returned. With no model or no root, the result is null.
    dictionary->SetValueWord(kDictionaryFlags);
    dictionary->SetValue(kVersionKey, CTypedValue(kDictionaryVersion));
    root->AddAttributeDictionary(dictionary);
    return dictionary;
}

CString CContributorManager::GetLastModifiedBy() const
{
    const CAttributeNamed* dictionary = m_enabled ? FindDictionary() : nullptr;
    if (!dictionary)
        return CString();
    const CTypedValue value = dictionary->GetValue(kLastModifiedByKey);
    // The result is also empty while disabled, when there is no dictionary, or when the value is
    // not text.
    return value.GetType() == orbisk::utils::kTypeString ? value.GetString() : CString();
}

void CContributorManager::SetLastModifiedBy(const CString& text)
{
    if (!m_enabled)
        return;
    // Storing creates the dictionary when there is none, and posts a stored notice on each call.
    CAttributeNamed* dictionary = GetOrCreateDictionary();
    if (!dictionary)
        return;
    dictionary->SetValue(kLastModifiedByKey, CTypedValue(text));
    Post(CContributorNotificationInfo::kLastModifierStored);
}

void CContributorManager::RemoveLastModifiedBy(bool notify)
{
    // Removal happens even while disabled; only the notice depends on being enabled and on notify.
    if (CAttributeNamed* dictionary = FindDictionary())
        dictionary->RemoveValue(kLastModifiedByKey);
    if (m_enabled && notify)
        Post(CContributorNotificationInfo::kLastModifierRemoved);
}

CContributorManager::ArrayRef CContributorManager::GetArray(const wchar_t* key) const
{
    const CAttributeNamed* dictionary = FindDictionary();
    // Null when the key is absent or its value is not an array; the enabled state is not
    // consulted.
    return dictionary ? ArrayOf(dictionary->GetValue(key)) : ArrayRef();
}

CContributorManager::ArrayRef CContributorManager::GetUserIds() const
{
    return GetArray(kUserIdsKey);
}

CContributorManager::ArrayRef CContributorManager::GetNicknames() const
{
    return GetArray(kNicknamesKey);
}

CContributorManager::ArrayRef CContributorManager::GetNicknamesOf(const CEntity& entity)
{
    const CAttributeNamed* dictionary = FindContributorDictionary(entity);
    return dictionary ? ArrayOf(dictionary->GetValue(kNicknamesKey)) : ArrayRef();
}

int CContributorManager::CountNicknamesOf(const CEntity& entity)
{
    return CountOf(GetNicknamesOf(entity));
}

int CContributorManager::GetContributorCount() const
{
    return CountOf(GetUserIds());
}

int CContributorManager::CountContributingDefinitions() const
{
    const IComponent* root = m_enabled && m_model ? AsComponent(m_model->GetRootComponent()) : nullptr;
    const CDefinitionList* definitions = root ? root->GetDefinitionList() : nullptr;
    int count = 0;
    for (int i = 0; definitions && i < definitions->GetCount(); ++i) {
        const CEntity* definition = definitions->GetAt(i);
        const IComponentDefinition* asDefinition = AsComponentDefinition(definition);
        // Counts definitions that are not internal and carry at least one nickname in their own
        // dictionary. The count is 0 while disabled or when the root is not a component.
        if (asDefinition && !asDefinition->IsInternal() && CountNicknamesOf(*definition) > 0)
            ++count;
    }
    return count;
}

void CContributorManager::CollectContributorNames(std::vector<CString>& names) const
{
    // While disabled, the vector is left untouched rather than cleared.
    if (!m_enabled)
        return;
    names.clear();
    const ArrayRef userIds = GetUserIds();
    const ArrayRef nicknames = GetNicknames();
    const int pairs = std::min(CountOf(userIds), CountOf(nicknames));
    // Only as many pairs as the shorter array holds, walked from the last. With ids [a, b, c] and
    // nicknames [x, y], names gets y and then x. A pair with a member that is not text is skipped.
    for (int i = pairs - 1; i >= 0; --i) {
        const CTypedValue& userId = userIds->values[static_cast<size_t>(i)];
        const CTypedValue& nickname = nicknames->values[static_cast<size_t>(i)];
        if (userId.GetType() == orbisk::utils::kTypeString &&
            nickname.GetType() == orbisk::utils::kTypeString)
            names.push_back(nickname.GetString());
    }
}

void CContributorManager::CopyNicknamesToModelProperties()
{
    const CAttributeNamed* dictionary = m_enabled && m_model ? FindDictionary() : nullptr;
    if (!dictionary)
        return;
    const CTypedValue nicknames = dictionary->GetValue(kNicknamesKey);
    // The whole array value is copied under Contributors, and only when it holds at least one
    // nickname.
    if (CountOf(ArrayOf(nicknames)) > 0)
        m_model->GetOrCreateModelProperties().SetValue(kContributorsProperty, nicknames);
}

void CContributorManager::OnModelLoaded()
{
    // A file of a major version before 7 that has no last modifier gets an empty one stored, which
    // creates the dictionary if needed. This step does nothing while disabled.
    if (m_model && m_model->GetVersion().major < kFirstVersionWithLastModifier &&
        GetLastModifiedBy().IsEmpty())
        SetLastModifiedBy(CString());
    // The loaded dictionary's word is set back to 1, whatever the file held.
    if (CAttributeNamed* dictionary = FindDictionary())
        dictionary->SetValueWord(kDictionaryFlags);
    m_unsavedOperations = 0;
}

void CContributorManager::ResetCounter()
{
    m_unsavedOperations = 0;
    RemoveLastModifiedBy(false);
}

void CContributorManager::OnOperationEnd(int resultKind, int, uint32_t)
{
    if (!m_enabled)
        return;
    const bool wasModified = m_unsavedOperations > 0;
    // Kinds 0 and 3 count up, kind 2 counts down but not below zero, and other kinds change
    // nothing.
    if (resultKind == 0 || resultKind == 3)
        ++m_unsavedOperations;
    else if (resultKind == 2 && m_unsavedOperations > 0)
        --m_unsavedOperations;
    // Posts only on crossing zero. From 0, kind 0 gives 1 and posts; another kind 0 gives 2
    // silently; two kind 2s then bring it back to 0, and the second one posts.
    if (wasModified != (m_unsavedOperations > 0))
        Post(CContributorNotificationInfo::kModifiedChanged);
}

void CContributorManager::Post(int32_t code)
{
    CContributorNotificationInfo info{code, this};
    orbisk::utils::CNotificationCenter::GetInstance().PostNotification(kContributorNotification, &info);
}
