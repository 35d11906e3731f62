/*
 * Keeps the elements row by row in one block from PageAlloc, so element (column, row) sits at row
 * * ColumnCount + column. Allocate sets Cells and both counts together: a refused size or a failed
 * allocation leaves null and 0 by 0, which the guards in the other methods then recognise.
 */
#include "meshport/matric.h"

#include <cstring>

#include "meshport/message.h"
#include "platform/sys/page_alloc.h"

Matric::Matric(int columns, int rows) { Allocate(columns, rows); }

Matric::~Matric() { PageFree(Cells); }

bool Matric::Allocate(int columns, int rows) {
    PageFree(Cells);
    Cells = nullptr;
    ColumnCount = RowCount = 0;
    // A zero or negative size never reaches PageAlloc but takes the same failure path, warning
    // included.
    if (columns > 0 && rows > 0)
        Cells = static_cast<double*>(
            PageAlloc(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows) * sizeof(double)));
    if (!Cells) {
        MeshportAlert(TMeshportAlert::Warning, "Memory problem", "Error");
        return false;
    }
    ColumnCount = columns, RowCount = rows;
    return true;
}

double Matric::Get(int column, int row) const {
    return Inside(column, row) ? Cells[row * ColumnCount + column] : 0.0;
}

void Matric::Set(int column, int row, double value) {
    if (Inside(column, row)) Cells[row * ColumnCount + column] = value;
}

void Matric::Assign(const Matric& other) {
    if (!Cells || !other.Cells || &other == this) return;
    if ((ColumnCount != other.ColumnCount || RowCount != other.RowCount) &&
        !Allocate(other.ColumnCount, other.RowCount))
        return;
    std::memcpy(Cells, other.Cells, static_cast<std::size_t>(ColumnCount * RowCount) * sizeof(double));
}

void Matric::Multiply(const Matric& b) {
    if (!Cells || !b.Cells || ColumnCount != b.RowCount) return;
    const int columns = b.ColumnCount, rows = RowCount, inner = ColumnCount;
    // The product needs its own block, since a row is read again for each result column. This also
    // lets b be this matrix. Multiplying 3 columns by 2 rows with 4 columns by 3 rows gives 4 by
    // 2, so only ColumnCount changes.
    auto* product = static_cast<double*>(
        PageAlloc(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows) * sizeof(double)));
    if (!product) {
        MeshportAlert(TMeshportAlert::Warning, "Memory problem", "Error");
        PageFree(Cells);
        Cells = nullptr;
        ColumnCount = RowCount = 0;
        return;
    }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            double sum = 0.0;
            for (int k = 0; k < inner; ++k) sum += Cells[r * inner + k] * b.Cells[k * columns + c];
            product[r * columns + c] = sum;
        }
    PageFree(Cells);
    Cells = product;
    ColumnCount = columns;
}
