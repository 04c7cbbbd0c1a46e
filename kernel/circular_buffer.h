#pragma once

#include <cstddef>
#include <cstring>

namespace QuillonModelBuilder {

// One port of a block: a view onto an item array owned by somebody else.
// A block reads its input as item 0 of its input port and writes its output
// as item 0 of its output port (the item at m_iCurrent).  In every model a
// connection is a single-item array attached to the producer's output port
// and to the consumer's input port alike.
class CircularBufferBase {
  public:
    size_t m_iRate = 1;
    size_t m_iHistoryDepth = 1;
    bool m_bContiguousBuffer = false;
    size_t m_iSizeOf = 0;
    size_t m_iCurrent = 0;
    void* m_pBuffer = nullptr;  // never owned by the port
    size_t m_iSize = 0;
    bool m_bIsConnected = true;

    virtual ~CircularBufferBase() {}
    virtual void Copy(void* pSource, void* pDestination, size_t iNumberItems) const = 0;
    virtual void Copy(size_t iFrom, CircularBufferBase* pDestination, size_t iTo,
                      size_t iNumberItems) const = 0;
    virtual bool Zero(size_t iStart, size_t iNumberItems, void* pReference) = 0;
    virtual void* AllocateMemory(size_t iNumberItems) = 0;
    virtual void DeallocateMemory(void* pBuffer) = 0;

    // Attaches an array; tests, frees and clears nothing.
    void SetBuffer(void* pBuffer, size_t iNumberItems, size_t iAdvanceRate, size_t iStartLocation) {
        m_pBuffer = pBuffer;
        m_iSize = iNumberItems;
        m_iRate = iAdvanceRate;
        m_iCurrent = iStartLocation;
    }

    void SetRate(size_t iRate) {
        m_iRate = iRate;
        if (m_iHistoryDepth < iRate) m_iHistoryDepth = iRate;
    }

    // Array position of the item iIndex items after the current one.  The
    // wrap is applied once: callers keep iIndex below m_iSize.
    size_t IndexAt(size_t iIndex) const {
        if (iIndex == 0) return m_iCurrent;
        size_t j = m_iCurrent + iIndex;
        return j >= m_iSize ? j - m_iSize : j;
    }

    void* GetBufferMemory() const { return m_pBuffer; }
    size_t GetSize() const { return m_iSize; }
};

template <class T>
class CircularBuffer : public CircularBufferBase {
  public:
    CircularBuffer() { m_iSizeOf = sizeof(T); }

    T& operator[](size_t iIndex) { return static_cast<T*>(m_pBuffer)[IndexAt(iIndex)]; }
    const T& operator[](size_t iIndex) const {
        return static_cast<const T*>(m_pBuffer)[IndexAt(iIndex)];
    }

    // Block copy between two raw arrays.  memmove, because two ports may
    // share one array and the ranges may then overlap.
    void Copy(void* pSource, void* pDestination, size_t iNumberItems) const override {
        if (iNumberItems != 0) std::memmove(pDestination, pSource, iNumberItems * sizeof(T));
    }

    // Ring-to-ring copy into another port of the same item type, wrapping
    // both rings.  The single-item case is one assignment and tests nothing.
    // With more than one item, nothing is copied when either ring is empty
    // (a chunk of an empty ring could never advance) or when a start position
    // lies outside its ring (an offset the single wrap of IndexAt cannot
    // bring back); otherwise the chunks never leave either array.
    void Copy(size_t iFrom, CircularBufferBase* pDestination, size_t iTo,
              size_t iNumberItems) const override {
        size_t f = IndexAt(iFrom);
        size_t t = pDestination->IndexAt(iTo);
        T* src = static_cast<T*>(m_pBuffer);
        T* dst = static_cast<T*>(pDestination->m_pBuffer);
        if (iNumberItems == 1) {
            dst[t] = src[f];
            return;
        }
        const size_t iSizeFrom = m_iSize;
        const size_t iSizeTo = pDestination->m_iSize;
        if (iNumberItems == 0 || f >= iSizeFrom || t >= iSizeTo) return;
        size_t remaining = iNumberItems;
        while (remaining > 0) {
            size_t c = iSizeFrom - f;
            if (iSizeTo - t < c) c = iSizeTo - t;
            if (remaining < c) c = remaining;
            std::memmove(dst + t, src + f, c * sizeof(T));
            t = (t + c == iSizeTo) ? 0 : t + c;
            f = (f + c == iSizeFrom) ? 0 : f + c;
            remaining -= c;
        }
    }

    bool Zero(size_t iStart, size_t iNumberItems, void* /*pReference*/) override {
        T* items = static_cast<T*>(m_pBuffer);
        for (size_t k = 0; k < iNumberItems; ++k) items[IndexAt(iStart + k)] = T(0);
        return true;
    }

    void* AllocateMemory(size_t iNumberItems) override { return new T[iNumberItems]; }

    // A null argument frees the attached array (which must have come from
    // AllocateMemory and be attached to no other port) and detaches it.
    void DeallocateMemory(void* pBuffer) override {
        if (pBuffer != nullptr) {
            delete[] static_cast<T*>(pBuffer);
            return;
        }
        delete[] static_cast<T*>(m_pBuffer);
        m_pBuffer = nullptr;
        m_iCurrent = 0;
        m_iSize = 0;
    }
};

// An owned array of ports for blocks with a variable number of inputs or
// outputs.  The bus owns its ports, never their item arrays.
class CircularBufferBus {
  public:
    size_t m_iSize = 0;

    virtual void Initialize(size_t iSize) = 0;
    virtual ~CircularBufferBus() {}
    virtual CircularBufferBase* Get(size_t iIndex) = 0;

    size_t GetSize() const { return m_iSize; }
};

template <class T>
class CircularBufferBusT : public CircularBufferBus {
  public:
    T* m_pCirBufBus = nullptr;

    CircularBufferBusT() = default;
    CircularBufferBusT(const CircularBufferBusT&) = delete;
    CircularBufferBusT& operator=(const CircularBufferBusT&) = delete;
    ~CircularBufferBusT() override { delete[] m_pCirBufBus; }

    // Same size: the ports keep their arrays, rates and indices.  Another
    // size: fresh, unattached ports.  The size is set only once the new ports
    // exist, so a failed allocation (std::bad_alloc) leaves an empty bus
    // rather than a size without ports.
    void Initialize(size_t iSize) override {
        if (iSize == m_iSize) return;
        delete[] m_pCirBufBus;
        m_pCirBufBus = nullptr;
        m_iSize = 0;
        if (iSize != 0) m_pCirBufBus = new T[iSize];
        m_iSize = iSize;
    }

    CircularBufferBase* Get(size_t iIndex) override { return &m_pCirBufBus[iIndex]; }
    T& operator[](size_t iIndex) { return m_pCirBufBus[iIndex]; }
};

}  // namespace QuillonModelBuilder
