#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <new>

namespace QuillonModelBuilder {

namespace MatrixUtilities {

// Copies iElements values from pIn to pOut, converting each to the output
// element type (a double source fills the real part of a complex target).
template <class TIn, class TOut>
void Copy(const TIn* pIn, TOut* pOut, size_t iElements) {
    for (size_t i = 0; i < iElements; ++i) pOut[i] = static_cast<TOut>(pIn[i]);
}

// Sets iElements values to zero (0 + 0i for complex elements).
template <class T>
void Zero(T* pIn, size_t iElements) {
    for (size_t i = 0; i < iElements; ++i) pIn[i] = T(0);
}

}  // namespace MatrixUtilities

// Dense N-dimensional array, column-major: the element with indices
// (i0, i1, ...) sits at flat position i0*stride[0] + i1*stride[1] + ...,
// with stride[0] = 1 and stride[k] = size[0]*...*size[k-1].  A 1 x n row
// vector therefore stores its columns in list order.
//
// The element storage only grows: resizing to the same or a smaller count
// neither allocates nor clears, so values beyond the element count survive
// a shrink.  Growing allocates fresh storage and keeps none of the old
// values; fresh storage is value-initialised (0.0, or 0 + 0i).
//
// A matrix is owned by one block and never copied: copying is deleted so no
// two matrices can ever share storage.
template <class T>
class Matrix {
  public:
    Matrix()
        : m_pData(nullptr),
          m_nDimensions(2),
          m_piDimension(new size_t[2]()),
          m_iNumElements(0),
          m_iMaxElements(0),
          m_piColumnMajorStride(new size_t[2]()),
          m_nArrayLength(2) {}

    ~Matrix() {
        delete[] m_pData;
        delete[] m_piDimension;
        delete[] m_piColumnMajorStride;
    }

    Matrix(const Matrix&) = delete;
    Matrix& operator=(const Matrix&) = delete;

    // Gives the matrix nDimensions dimensions with the first nDimensions
    // entries of piDimension as sizes.  Sizes are not validated; a size of 0
    // gives an empty matrix that keeps its storage.  Raises
    // std::bad_array_new_length when the element count overflows and
    // std::bad_alloc when storage cannot be had; the matrix is then unchanged.
    void ResizeMultidimensional(size_t nDimensions, const size_t* piDimension) {
        const size_t iNumElements = s_ElementCount(nDimensions, piDimension);

        // Allocate everything that may throw before changing any field.
        std::unique_ptr<size_t[]> pNewDimension;
        std::unique_ptr<size_t[]> pNewStride;
        if (m_nArrayLength < nDimensions) {
            pNewDimension.reset(new size_t[nDimensions]());
            pNewStride.reset(new size_t[nDimensions]());
        }
        if (iNumElements > m_iMaxElements) SetMaxElements(iNumElements);

        if (pNewDimension) {
            delete[] m_piDimension;
            delete[] m_piColumnMajorStride;
            m_piDimension = pNewDimension.release();
            m_piColumnMajorStride = pNewStride.release();
            m_nArrayLength = nDimensions;
        }
        m_nDimensions = nDimensions;
        m_iNumElements = iNumElements;

        for (size_t k = 0; k < nDimensions; ++k) m_piDimension[k] = piDimension[k];
        // Strides wrap silently for an absurd empty shape such as {huge, huge,
        // 0}; they are never used to address storage then.
        size_t iStride = 1;
        for (size_t k = 0; k < nDimensions; ++k) {
            m_piColumnMajorStride[k] = iStride;
            iStride *= m_piDimension[k];
        }
    }

    // Sets the capacity to iMaxElements.  Any change replaces the storage
    // without copying its values; a capacity of 0 holds no storage.  A
    // capacity below the element count in use is raised to that count, so
    // the elements in use always lie inside the storage.
    void SetMaxElements(size_t iMaxElements) {
        if (iMaxElements < m_iNumElements) iMaxElements = m_iNumElements;
        if (iMaxElements == m_iMaxElements) return;
        T* pNew = iMaxElements == 0 ? nullptr : new T[iMaxElements]();
        delete[] m_pData;
        m_pData = pNew;
        m_iMaxElements = iMaxElements;
    }

    // Loads the elements in storage order from a flat array: the first
    // min(iSize, NumElements()) values are copied, the remaining elements
    // become 0.  Capacity beyond NumElements() is left alone.  A null source
    // counts as an empty one.
    template <class TSource>
    void CopyFrom(const TSource* pData, size_t iSize) {
        size_t iCopy = iSize < m_iNumElements ? iSize : m_iNumElements;
        if (pData == nullptr) iCopy = 0;
        MatrixUtilities::Copy(pData, m_pData, iCopy);
        MatrixUtilities::Zero(m_pData + iCopy, m_iNumElements - iCopy);
    }

    size_t NumElements() const { return m_iNumElements; }
    T* GetBuffer() { return m_pData; }
    const T* GetBuffer() const { return m_pData; }

    // Read-only views of the shape.  Dimension and Stride answer 0 for a
    // dimension index at or beyond NumDimensions().
    size_t NumDimensions() const { return m_nDimensions; }
    size_t Dimension(size_t k) const { return k < m_nDimensions ? m_piDimension[k] : 0; }
    size_t Stride(size_t k) const { return k < m_nDimensions ? m_piColumnMajorStride[k] : 0; }
    size_t MaxElements() const { return m_iMaxElements; }

  private:
    // Product of the sizes (1 for zero dimensions, 0 when any size is 0).
    static size_t s_ElementCount(size_t nDimensions, const size_t* piDimension) {
        for (size_t k = 0; k < nDimensions; ++k)
            if (piDimension[k] == 0) return 0;
        size_t iCount = 1;
        for (size_t k = 0; k < nDimensions; ++k) {
            if (iCount > static_cast<size_t>(-1) / piDimension[k])
                throw std::bad_array_new_length();
            iCount *= piDimension[k];
        }
        return iCount;
    }

    T* m_pData;                     // owned, m_iMaxElements elements, null at capacity 0
    size_t m_nDimensions;           // dimensions in use
    size_t* m_piDimension;          // owned, m_nArrayLength entries
    size_t m_iNumElements;          // product of the sizes in use
    size_t m_iMaxElements;          // capacity of m_pData
    size_t* m_piColumnMajorStride;  // owned, m_nArrayLength entries
    size_t m_nArrayLength;          // length of the size and stride arrays
};

}  // namespace QuillonModelBuilder
