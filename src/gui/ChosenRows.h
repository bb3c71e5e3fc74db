#pragma once

// The rows of the list a run converts: those chosen at Start, in list order,
// which the run sees as its rows 0..n-1. Finished files are left out of a
// new run unless the user asks for them again, and a row added while a run
// winds up is no part of it.

#include "engine/run/BatchRun.h"

#include <QList>

class ChosenRows : public FileRows {
public:
    explicit ChosenRows(FileRows& list) : m_list(list) {}

    void choose(const QList<int>& listRows) { m_listRows = listRows; }
    int listRow(int row) const { return m_listRows.value(row, -1); }

    int rowCount() const override { return int(m_listRows.size()); }
    QString caption(int row) const override { return m_list.caption(listRow(row)); }
    QString folder(int row) const override { return m_list.folder(listRow(row)); }
    RowStatus status(int row) const override { return m_list.status(listRow(row)); }
    void setStatus(int row, const RowStatus& status) override {
        m_list.setStatus(listRow(row), status);
    }
    void setLog(int row, const QString& log) override { m_list.setLog(listRow(row), log); }
    void setOutputPath(int row, const QString& path) override {
        m_list.setOutputPath(listRow(row), path);
    }
    QString outputSubfolder(int row) const override {
        return m_list.outputSubfolder(listRow(row));
    }
    void setProgress(int row, int percent) override {
        m_list.setProgress(listRow(row), percent);
    }
    void setOutputTrace(int row, const std::vector<float>& shortTermLufs) override {
        m_list.setOutputTrace(listRow(row), shortTermLufs);
    }
    std::optional<SourceMeasurement> measurement(int row) const override {
        return m_list.measurement(listRow(row));
    }

private:
    FileRows& m_list;
    QList<int> m_listRows;
};
