#pragma once
// The engine's object model: reference-counted objects with type meta-objects, typed data
// lists, the registry of switches and the core that lives between igRefAlchemy and
// igReleaseAlchemy.
//
// Counting: an object is made with no reference; `igRef` (what `_instantiate` returns) holds
// one, and every owner (a group's child list, an attribute list, a node's bound geometry) holds
// its own. An object is deleted when its last reference is released, never by `delete` from
// outside. The engine is single-threaded: counts are plain integers.
//
// Types: each class names its meta-object `_Meta` (IG_DECLARE_META / IG_DEFINE_META), whose
// parent is the base class's, so `isOfType` answers for a class and everything derived from it
// without RTTI. Registration (`arkRegister`) records a type with the running core; making
// objects does not need it.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Gap {

// Engine results: 0 is success; a traversal also returns 0 to go on.
enum igResult : int { kSuccess = 0, kFailure = 1 };

namespace Core {

class igObject;
class igMemoryPool;

class igMetaObject {
public:
    using Factory = igObject* (*)();

    // A null factory marks an abstract class.
    constexpr igMetaObject(const char* name, const igMetaObject* parent, Factory factory)
        : m_name(name), m_parent(parent), m_factory(factory)
    {}
    igMetaObject(const igMetaObject&) = delete;
    igMetaObject& operator=(const igMetaObject&) = delete;

    const char* getName() const { return m_name; }
    const igMetaObject* getParent() const { return m_parent; }
    // This type or a type derived from it.
    bool isOfType(const igMetaObject* type) const;
    bool isAbstract() const { return m_factory == nullptr; }
    // A new object of the type with no reference yet; null for an abstract type.
    igObject* createInstance() const { return m_factory ? m_factory() : nullptr; }
    // A small dense number per type, given on first request, for tables indexed by type (the
    // attribute stacks). Stable for the process.
    int getTypeIndex() const;

private:
    const char* m_name;
    const igMetaObject* m_parent;
    Factory m_factory;
    mutable int m_typeIndex = -1;
};

class igObject {
public:
    static const igMetaObject _Meta;

    igObject(const igObject&) = delete;
    igObject& operator=(const igObject&) = delete;

    // Both accept null.
    static void ref(const igObject* object)
    {
        if (object)
            ++object->m_refCount;
    }
    static void release(const igObject* object)
    {
        if (object && --object->m_refCount == 0)
            delete object;
    }
    int getRefCount() const { return m_refCount; }

    virtual const igMetaObject* getMeta() const { return &_Meta; }
    bool isOfType(const igMetaObject* type) const { return getMeta()->isOfType(type); }
    bool isExactType(const igMetaObject* type) const { return getMeta() == type; }

    // Objects alive in the process: zero once every tree and list has been released.
    static int64_t getLiveObjectCount() { return s_liveObjects; }

protected:
    igObject() { ++s_liveObjects; }
    virtual ~igObject() { --s_liveObjects; }

private:
    mutable int32_t m_refCount = 0;
    inline static int64_t s_liveObjects = 0;
};

// One counted reference. Taking a raw pointer adds a reference; `adopt` takes over one the
// caller already holds.
template <class T>
class igRef {
public:
    igRef() = default;
    igRef(std::nullptr_t) {}
    igRef(T* object) : m_object(object) { igObject::ref(m_object); }
    igRef(const igRef& other) : igRef(other.m_object) {}
    igRef(igRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    template <class U>
    igRef(const igRef<U>& other) : igRef(other.get())
    {}
    template <class U>
    igRef(igRef<U>&& other) noexcept : m_object(other.detach())
    {}
    ~igRef() { igObject::release(m_object); }

    igRef& operator=(igRef other) noexcept
    {
        std::swap(m_object, other.m_object);
        return *this;
    }

    static igRef adopt(T* object)
    {
        igRef r;
        r.m_object = object;
        return r;
    }
    // Gives up the reference without releasing it; the caller now holds it.
    T* detach() { return std::exchange(m_object, nullptr); }
    void reset() { *this = igRef(); }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    bool operator==(const igRef& other) const { return m_object == other.m_object; }
    bool operator==(const T* other) const { return m_object == other; }

private:
    T* m_object = nullptr;
};

// The object, or null when it is not of the type (`isOfType`, no RTTI).
template <class T>
T* igDynamicCast(igObject* object)
{
    return object && object->isOfType(&T::_Meta) ? static_cast<T*>(object) : nullptr;
}
template <class T>
const T* igDynamicCast(const igObject* object)
{
    return object && object->isOfType(&T::_Meta) ? static_cast<const T*>(object) : nullptr;
}

// Pools are the engine's own business: every object comes from the heap, and a pool argument
// only names where the engine's callers would like it from.
class igMemoryPool;

}  // namespace Core
}  // namespace Gap

// Inside a class: its meta-object, its type query and the ways to make one.
#define IG_DECLARE_META(ClassName)                                                                  \
public:                                                                                             \
    static const ::Gap::Core::igMetaObject _Meta;                                                   \
    const ::Gap::Core::igMetaObject* getMeta() const override                                       \
    {                                                                                               \
        return &_Meta;                                                                              \
    }                                                                                               \
    static ::Gap::Core::igRef<ClassName> _instantiate()                                             \
    {                                                                                               \
        return ::Gap::Core::igRef<ClassName>(new ClassName);                                        \
    }                                                                                               \
    static ::Gap::Core::igRef<ClassName> _instantiateFromPool(::Gap::Core::igMemoryPool* = nullptr) \
    {                                                                                               \
        return _instantiate();                                                                      \
    }                                                                                               \
    static void arkRegister();                                                                      \
                                                                                                    \
private:

// The same for a class that is only a base.
#define IG_DECLARE_ABSTRACT_META(ClassName)                   \
public:                                                       \
    static const ::Gap::Core::igMetaObject _Meta;             \
    const ::Gap::Core::igMetaObject* getMeta() const override \
    {                                                         \
        return &_Meta;                                        \
    }                                                         \
                                                              \
private:

// In the class's source file, at namespace scope of the class's namespace.
#define IG_DEFINE_META(ClassName, BaseName)                                                      \
    const ::Gap::Core::igMetaObject ClassName::_Meta{                                            \
        #ClassName, &BaseName::_Meta, []() -> ::Gap::Core::igObject* { return new ClassName; }}; \
    void ClassName::arkRegister()                                                                \
    {                                                                                            \
        ::Gap::Core::igRegisterType(&ClassName::_Meta);                                          \
    }

#define IG_DEFINE_ABSTRACT_META(ClassName, BaseName) \
    const ::Gap::Core::igMetaObject ClassName::_Meta{#ClassName, &BaseName::_Meta, nullptr};

namespace Gap::Core {

// Lists -----------------------------------------------------------------------------------

class igDataList : public igObject {
    IG_DECLARE_ABSTRACT_META(igDataList)
public:
    virtual int getCount() const = 0;
};

// Values in one contiguous array; emptying keeps the memory, so a list refilled every frame
// allocates nothing once it has grown.
template <class T>
class igTDataList : public igDataList {
public:
    int getCount() const override { return static_cast<int>(m_data.size()); }
    void append(const T& value) { m_data.push_back(value); }
    void removeAll() { m_data.clear(); }
    // Grows with value-initialised entries or truncates.
    void setCount(int count) { m_data.resize(count < 0 ? 0 : static_cast<size_t>(count)); }
    void setCapacity(int capacity) { m_data.reserve(capacity < 0 ? 0 : static_cast<size_t>(capacity)); }
    int getCapacity() const { return static_cast<int>(m_data.capacity()); }
    // Gives back the room that appending left beyond the count.
    void trim() { m_data.shrink_to_fit(); }
    void remove(int index) { m_data.erase(m_data.begin() + index); }
    const T& get(int index) const { return m_data[static_cast<size_t>(index)]; }
    T& get(int index) { return m_data[static_cast<size_t>(index)]; }
    void set(int index, const T& value) { m_data[static_cast<size_t>(index)] = value; }
    const T& back() const { return m_data.back(); }
    // The first index holding the value, -1 when none.
    int find(const T& value) const
    {
        for (size_t i = 0; i < m_data.size(); ++i) {
            if (m_data[i] == value)
                return static_cast<int>(i);
        }
        return -1;
    }
    T* data() { return m_data.data(); }
    const T* data() const { return m_data.data(); }
    auto begin() const { return m_data.begin(); }
    auto end() const { return m_data.end(); }

protected:
    igTDataList() = default;

private:
    std::vector<T> m_data;
};

// Objects, one reference each while listed.
template <class T>
class igTObjectList : public igDataList {
public:
    ~igTObjectList() override { removeAll(); }

    int getCount() const override { return static_cast<int>(m_items.size()); }
    T* get(int index) const { return m_items[static_cast<size_t>(index)]; }
    T* back() const { return m_items.back(); }
    void append(T* object)
    {
        igObject::ref(object);
        m_items.push_back(object);
    }
    void insert(int index, T* object)
    {
        igObject::ref(object);
        m_items.insert(m_items.begin() + index, object);
    }
    void set(int index, T* object)
    {
        igObject::ref(object);
        igObject::release(std::exchange(m_items[static_cast<size_t>(index)], object));
    }
    void remove(int index)
    {
        T* object = m_items[static_cast<size_t>(index)];
        m_items.erase(m_items.begin() + index);
        igObject::release(object);
    }
    // Only a shorter count: the entries past it are released.
    void truncate(int count)
    {
        while (getCount() > count && count >= 0) {
            T* object = m_items.back();
            m_items.pop_back();
            igObject::release(object);
        }
    }
    void removeAll() { truncate(0); }
    int find(const T* object) const
    {
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (m_items[i] == object)
                return static_cast<int>(i);
        }
        return -1;
    }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

protected:
    igTObjectList() = default;

private:
    std::vector<T*> m_items;
};

class igIntList : public igTDataList<int32_t> {
    IG_DECLARE_META(igIntList)
};
class igFloatList : public igTDataList<float> {
    IG_DECLARE_META(igFloatList)
};

// Registry and core ---------------------------------------------------------------------------

// Switches by section and key. The renderer reads section 4, "useDisplayList".
class igRegistry : public igObject {
    IG_DECLARE_META(igRegistry)
public:
    // The stored value, or the default when the key was never set; true when it was set.
    bool getValue(int section, const char* key, bool& value, bool defaultValue) const;
    bool getValue(int section, const char* key, int& value, int defaultValue) const;
    void setValue(int section, const char* key, bool value);
    void setValue(int section, const char* key, int value);
    void removeValue(int section, const char* key);

private:
    struct Entry {
        int section;
        std::string key;
        int value;
    };
    const Entry* find(int section, const char* key) const;
    std::vector<Entry> m_entries;
};

class igArkCore {
public:
    igArkCore();
    ~igArkCore();
    igArkCore(const igArkCore&) = delete;
    igArkCore& operator=(const igArkCore&) = delete;

    igRegistry* getRegistry() const { return m_registry.get(); }
    bool isRegistered(const igMetaObject* type) const;
    int getRegisteredTypeCount() const { return static_cast<int>(m_types.size()); }
    const std::string& getDefaultMemoryPoolClassName() const { return m_defaultPoolClassName; }
    void setDefaultMemoryPoolClassName(const char* name) { m_defaultPoolClassName = name ? name : ""; }

private:
    friend void igRegisterType(const igMetaObject* type);
    igRef<igRegistry> m_registry;
    std::vector<const igMetaObject*> m_types;
    std::string m_defaultPoolClassName = "igMallocMemoryPool";
};

// The running core; null before the first igRefAlchemy and after the last igReleaseAlchemy.
igArkCore* ArkCore();

// Only before igRefAlchemy: the name is handed to the core it makes.
void igSetDefaultMemoryPoolClassName(const char* name);
// Starts the core on the first call (the version names the interface the caller was built for);
// later calls only count.
void igRefAlchemy(int version);
// Stops the core when the calls balance the igRefAlchemy calls; without a core, nothing.
void igReleaseAlchemy();
// Records a type with the running core, once; without a core, nothing.
void igRegisterType(const igMetaObject* type);

}  // namespace Gap::Core
