#pragma once
// A small dense matrix of doubles for the VRML reader's transformation.
// Elements are addressed by (column, row). When its storage cannot be
// allocated it says so once ("Memory problem") and every later operation
// does nothing; reads then give 0.
#include <cstddef>

class Matric {
  public:
    Matric(int columns, int rows);
    ~Matric();
    Matric(const Matric&) = delete;
    Matric& operator=(const Matric&) = delete;

    bool Valid() const { return Cells != nullptr; }
    int Columns() const { return ColumnCount; }
    int Rows() const { return RowCount; }

    double Get(int column, int row) const;
    void Set(int column, int row, double value);
    /// Takes over the size and elements of `other`.
    void Assign(const Matric& other);
    /// this := this · b; does nothing unless Columns() == b.Rows().
    void Multiply(const Matric& b);

  private:
    bool Allocate(int columns, int rows);
    bool Inside(int column, int row) const {
        return Cells && column >= 0 && column < ColumnCount && row >= 0 && row < RowCount;
    }
    double* Cells = nullptr;
    int ColumnCount = 0;
    int RowCount = 0;
};
