// Owners of the system's handles: each closes what it holds once, when it goes or is given
// something else, so that no early return leaks a handle and none is closed twice.
#pragma once

#include <windows.h>

#include <cstdio>
#include <utility>

// Traits: the handle type, its empty value, whether a value holds something, how it is closed.
template <class Traits>
class UniqueResource {
public:
    using Type = typename Traits::Type;

    UniqueResource() = default;
    explicit UniqueResource(Type value) : m_value(value) {}
    ~UniqueResource() { reset(); }
    UniqueResource(UniqueResource&& other) noexcept : m_value(other.release()) {}
    UniqueResource& operator=(UniqueResource&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueResource(const UniqueResource&) = delete;
    UniqueResource& operator=(const UniqueResource&) = delete;

    Type get() const { return m_value; }
    explicit operator bool() const { return Traits::Holds(m_value); }
    // For the calls that hand out a new handle through a pointer: what was held is closed first.
    Type* put() {
        reset();
        return &m_value;
    }
    Type release() { return std::exchange(m_value, Traits::Empty()); }
    void reset(Type value = Traits::Empty()) {
        const Type old = std::exchange(m_value, value);
        if (Traits::Holds(old)) Traits::Close(old);
    }

private:
    Type m_value = Traits::Empty();
};

// A kernel object: process, thread, file, mapping, mutex. CreateFileW reports a failure as
// INVALID_HANDLE_VALUE, the others as null; neither is closed.
struct KernelHandleTraits {
    using Type = HANDLE;
    static Type Empty() { return nullptr; }
    static bool Holds(Type h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(Type h) { CloseHandle(h); }
};
using UniqueHandle = UniqueResource<KernelHandleTraits>;

// An open registry key. The predefined roots are never closed.
struct RegKeyTraits {
    using Type = HKEY;
    static Type Empty() { return nullptr; }
    static bool Holds(Type h) { return h != nullptr; }
    static void Close(Type h) { RegCloseKey(h); }
};
using RegKey = UniqueResource<RegKeyTraits>;

// A search of FindFirstFileW.
struct FindHandleTraits {
    using Type = HANDLE;
    static Type Empty() { return INVALID_HANDLE_VALUE; }
    static bool Holds(Type h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(Type h) { FindClose(h); }
};
using FindHandle = UniqueResource<FindHandleTraits>;

// A view of a file mapping.
struct MappedViewTraits {
    using Type = void*;
    static Type Empty() { return nullptr; }
    static bool Holds(Type p) { return p != nullptr; }
    static void Close(Type p) { UnmapViewOfFile(p); }
};
using MappedView = UniqueResource<MappedViewTraits>;

// A library loaded by LoadLibraryW.
struct ModuleTraits {
    using Type = HMODULE;
    static Type Empty() { return nullptr; }
    static bool Holds(Type h) { return h != nullptr; }
    static void Close(Type h) { FreeLibrary(h); }
};
using LoadedModule = UniqueResource<ModuleTraits>;

// Memory the system allocated for the caller with LocalAlloc (security descriptors, message
// texts, SID texts).
struct LocalMemoryTraits {
    using Type = HLOCAL;
    static Type Empty() { return nullptr; }
    static bool Holds(Type h) { return h != nullptr; }
    static void Close(Type h) { LocalFree(h); }
};
using LocalMemory = UniqueResource<LocalMemoryTraits>;

// A stream of the run-time library.
struct FileStreamTraits {
    using Type = FILE*;
    static Type Empty() { return nullptr; }
    static bool Holds(Type f) { return f != nullptr; }
    static void Close(Type f) { std::fclose(f); }
};
using UniqueFile = UniqueResource<FileStreamTraits>;

// A bitmap of GDI, deleted once it is no longer selected into a device context.
struct GdiBitmapTraits {
    using Type = HBITMAP;
    static Type Empty() { return nullptr; }
    static bool Holds(Type h) { return h != nullptr; }
    static void Close(Type h) { DeleteObject(h); }
};
using GdiBitmap = UniqueResource<GdiBitmapTraits>;

// A memory device context of CreateCompatibleDC.
struct MemoryDcTraits {
    using Type = HDC;
    static Type Empty() { return nullptr; }
    static bool Holds(Type h) { return h != nullptr; }
    static void Close(Type h) { DeleteDC(h); }
};
using MemoryDc = UniqueResource<MemoryDcTraits>;

// A COM interface pointer, released once. put() serves IID_PPV_ARGS.
template <class Interface>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() { reset(); }
    ComPtr(ComPtr&& other) noexcept : m_pointer(std::exchange(other.m_pointer, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) {
            reset();
            m_pointer = std::exchange(other.m_pointer, nullptr);
        }
        return *this;
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;

    Interface* get() const { return m_pointer; }
    Interface* operator->() const { return m_pointer; }
    explicit operator bool() const { return m_pointer != nullptr; }
    Interface** put() {
        reset();
        return &m_pointer;
    }
    void reset() {
        if (m_pointer) std::exchange(m_pointer, nullptr)->Release();
    }

private:
    Interface* m_pointer = nullptr;
};
