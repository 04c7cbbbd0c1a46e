/*
 * Checks how Matrix reshapes, keeps or replaces its storage, and fills it, through its public
 * calls only. A table of ResizeCase rows drives one parameterised test: it applies a series of
 * shapes, marks the elements in use between resizes, optionally calls CopyFrom, and then compares
 * dimensions, strides, counts and storage with the row. Separate tests cover column-major strides,
 * zero-filled growth of complex matrices, CopyFrom from double into complex, SetMaxElements, and
 * exception-safe failure on element counts too large to allocate.
 */
#include "blocks/matrix.h"

#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <new>
#include <ostream>
#include <vector>

namespace {

using QuillonModelBuilder::Matrix;
using Shape = std::vector<size_t>;

// A sequence of resizes (none: the matrix as constructed); before every
// resize but the last, the elements in use are filled with markers 10, 11,
// ... so that what survives a shrink can be seen.  After the last resize the
// source (if any) is loaded with CopyFrom, then the shape and the first
// expected.storage.size() elements of the storage are checked.  A matrix of
// capacity 0 holds no storage at all.
struct ResizeCase {
    const char* name;
    std::vector<Shape> shapes;
    bool copy;
    std::vector<double> source;
    // Expected dimensions after the last resize; strides and storage are compared index by index
    // against this list's length.
    Shape dims;
    Shape strides;
    // Expected NumElements, the product of the dimensions, against capacity, the MaxElements that
    // may stay larger after a shrink.
    size_t elements;
    size_t capacity;
    std::vector<double> storage;
};

// Worked row: back_to_two_dimensions fills all 8 elements of a 2x2x2 matrix with 10..17, then
// shrinks to 1x3. Capacity stays 8, strides become {1, 1}, and all eight markers are still there.
// For {0, 0} after a row the strides are {1, 0}: the second stride is the product of the first
// dimension, which is 0.
const ResizeCase kResizeCases[] = {
    {"default_is_empty_2d_without_storage", {}, false, {}, {0, 0}, {0, 0}, 0, 0, {}},
    {"row_of_three", {{1, 3}}, false, {}, {1, 3}, {1, 1}, 3, 3, {}},
    {"shrink_keeps_capacity_and_values",
     {{1, 3}, {1, 1}},
     false,
     {},
     {1, 1},
     {1, 1},
     1,
     3,
     {10, 11, 12}},
    {"empty_after_row", {{1, 3}, {0, 0}}, false, {}, {0, 0}, {1, 0}, 0, 3, {10, 11, 12}},
    {"copy_into_empty_touches_nothing",
     {{1, 3}, {0, 0}},
     true,
     {7, 8, 9},
     {0, 0},
     {1, 0},
     0,
     3,
     {10, 11, 12}},
    {"two_by_three", {{2, 3}}, false, {}, {2, 3}, {1, 2}, 6, 6, {}},
    {"grow_reallocates", {{1, 3}, {1, 5}}, false, {}, {1, 5}, {1, 1}, 5, 5, {}},
    {"three_dimensions_after_two", {{1, 3}, {2, 2, 2}}, false, {}, {2, 2, 2}, {1, 2, 4}, 8, 8, {}},
    {"back_to_two_dimensions",
     {{2, 2, 2}, {1, 3}},
     false,
     {},
     {1, 3},
     {1, 1},
     3,
     8,
     {10, 11, 12, 13, 14, 15, 16, 17}},
    {"copy_longer_source_is_cut", {{1, 1}}, true, {1, 2, 3}, {1, 1}, {1, 1}, 1, 1, {1}},
    {"copy_shorter_source_is_padded", {{1, 3}}, true, {5}, {1, 3}, {1, 1}, 3, 3, {5, 0, 0}},
    {"copy_leaves_capacity_beyond_count",
     {{1, 3}, {1, 1}},
     true,
     {4, 5, 6},
     {1, 1},
     {1, 1},
     1,
     3,
     {4, 11, 12}},
    {"copy_from_null_clears", {{1, 2}, {1, 2}}, true, {}, {1, 2}, {1, 1}, 2, 2, {0, 0}},
};

// Lets gtest print a failing parameter as its name instead of raw bytes.
void PrintTo(const ResizeCase& c, std::ostream* os) { *os << c.name; }

class MatrixResize : public testing::TestWithParam<ResizeCase> {};

TEST_P(MatrixResize, ShapeCapacityAndStorage) {
    const ResizeCase& c = GetParam();
    Matrix<double> m;
    // Every shape but the last is applied here, so a row with one shape gets no markers and its
    // last resize starts from an empty matrix.
    for (size_t i = 0; i + 1 < c.shapes.size(); ++i) {
        m.ResizeMultidimensional(c.shapes[i].size(), c.shapes[i].data());
        for (size_t e = 0; e < m.NumElements(); ++e) m.GetBuffer()[e] = 10.0 + double(e);
    }
    // Taken just before the final resize, so rows whose capacity is unchanged can confirm that the
    // storage was reused, not reallocated.
    const size_t capacity_before = m.MaxElements();
    const double* storage_before = m.GetBuffer();
    if (!c.shapes.empty()) {
        m.ResizeMultidimensional(c.shapes.back().size(), c.shapes.back().data());
    }
    // An empty source passes null, which copy_from_null_clears expects to zero every element in
    // use.
    if (c.copy) m.CopyFrom(c.source.empty() ? nullptr : c.source.data(), c.source.size());

    ASSERT_EQ(m.NumDimensions(), c.dims.size());
    for (size_t k = 0; k < c.dims.size(); ++k) {
        EXPECT_EQ(m.Dimension(k), c.dims[k]) << "dimension " << k;
        EXPECT_EQ(m.Stride(k), c.strides[k]) << "stride " << k;
    }
    EXPECT_EQ(m.NumElements(), c.elements);
    EXPECT_EQ(m.MaxElements(), c.capacity);
    // Only equal capacities are compared; a grown matrix such as grow_reallocates is expected to
    // get a new buffer.
    if (c.capacity == capacity_before) {
        EXPECT_EQ(m.GetBuffer(), storage_before);
    }
    if (c.capacity == 0) {
        EXPECT_EQ(m.GetBuffer(), nullptr);
    }
    for (size_t e = 0; e < c.storage.size(); ++e)
        EXPECT_EQ(m.GetBuffer()[e], c.storage[e]) << "element " << e;
}

INSTANTIATE_TEST_SUITE_P(Cases, MatrixResize, testing::ValuesIn(kResizeCases),
                         [](const testing::TestParamInfo<ResizeCase>& info) {
                             // The row name becomes the test-name suffix, so each name in the
                             // table must be unique and a valid identifier.
                             return std::string(info.param.name);
                         });

TEST(MatrixTest, ColumnMajorPositionOfRowOneColumnTwo) {
    Matrix<double> m;
    const size_t shape[] = {2, 3};
    m.ResizeMultidimensional(2, shape);
    // Column-major 2x3 gives strides {1, 2}, so row 1, column 2 sits at 1*1 + 2*2 = 5.
    EXPECT_EQ(1 * m.Stride(0) + 2 * m.Stride(1), 5u);
}

TEST(MatrixTest, GrowingComplexMatrixGivesZeros) {
    Matrix<std::complex<double>> m;
    const size_t two[] = {1, 2};
    m.ResizeMultidimensional(2, two);
    ASSERT_EQ(m.NumElements(), 2u);
    EXPECT_EQ(m.GetBuffer()[0], std::complex<double>(0.0, 0.0));
    EXPECT_EQ(m.GetBuffer()[1], std::complex<double>(0.0, 0.0));

    // Growing again keeps none of the old values.
    m.GetBuffer()[0] = {3.0, -4.0};
    m.GetBuffer()[1] = {5.0, 6.0};
    const size_t three[] = {1, 3};
    m.ResizeMultidimensional(2, three);
    for (size_t e = 0; e < 3; ++e) EXPECT_EQ(m.GetBuffer()[e], std::complex<double>(0.0, 0.0));
}

TEST(MatrixTest, ComplexCopyFromDoubleFillsRealParts) {
    Matrix<std::complex<double>> m;
    const size_t shape[] = {1, 3};
    m.ResizeMultidimensional(2, shape);
    // Marks the element beyond the copied count, so the test can see it reset to zero rather than
    // kept.
    m.GetBuffer()[2] = {9.0, 9.0};
    const double source[] = {1.5, -2.0};
    // Each double becomes the real part, with a zero imaginary part.
    m.CopyFrom(source, 2);
    EXPECT_EQ(m.GetBuffer()[0], std::complex<double>(1.5, 0.0));
    EXPECT_EQ(m.GetBuffer()[1], std::complex<double>(-2.0, 0.0));
    EXPECT_EQ(m.GetBuffer()[2], std::complex<double>(0.0, 0.0));
}

TEST(MatrixTest, SetMaxElementsReplacesStorageOnlyOnChange) {
    Matrix<double> m;
    m.SetMaxElements(4);
    EXPECT_EQ(m.MaxElements(), 4u);
    ASSERT_NE(m.GetBuffer(), nullptr);
    const double* storage = m.GetBuffer();
    // A request for the same capacity keeps the buffer pointer; 0 releases it to null.
    m.SetMaxElements(4);
    EXPECT_EQ(m.GetBuffer(), storage);
    m.SetMaxElements(0);
    EXPECT_EQ(m.MaxElements(), 0u);
    EXPECT_EQ(m.GetBuffer(), nullptr);
}

TEST(MatrixTest, SetMaxElementsNeverDropsBelowElementsInUse) {
    Matrix<double> m;
    const size_t shape[] = {1, 3};
    m.ResizeMultidimensional(2, shape);
    // Asking for less than the 3 elements in use leaves the capacity at 3.
    m.SetMaxElements(1);
    EXPECT_EQ(m.NumElements(), 3u);
    EXPECT_EQ(m.MaxElements(), 3u);
}

// An element count whose byte size cannot be represented raises the array
// length exception and leaves the matrix as it was.
TEST(MatrixTest, UnrepresentableSizeThrowsAndLeavesMatrixUnchanged) {
    // SIZE_MAX/4 doubles need about twice SIZE_MAX bytes, and SIZE_MAX*2 elements wrap the element
    // product itself, so both shapes must be rejected.
    const Shape too_many_bytes = {1, SIZE_MAX / 4};
    const Shape product_overflows = {SIZE_MAX, 2};
    for (const Shape& shape : {too_many_bytes, product_overflows}) {
        Matrix<double> m;
        const size_t row[] = {1, 2};
        // A valid 1x2 shape first, so the checks below can confirm that the failed resize kept it.
        m.ResizeMultidimensional(2, row);
        EXPECT_THROW(m.ResizeMultidimensional(shape.size(), shape.data()),
                     std::bad_array_new_length);
        EXPECT_EQ(m.NumElements(), 2u);
        EXPECT_EQ(m.MaxElements(), 2u);
        EXPECT_EQ(m.Dimension(1), 2u);
    }
}

}  // namespace
