/*
 * Edits an actor's body dimensions in a one-column table whose numbers live in m_rules. A typed
 * number goes through cellEditingFinished to the rules, and because one dimension can change
 * others, the whole table is rewritten once the rules accept it. Templates fill the same values,
 * while saving and applying first read the cells back into them. The invalid flag is raised by a
 * refused cell, lowered by an accepted edit or a newly set actor, and holds back onApply as long
 * as it stands.
 */
#include "setup/setBoneWidget.h"

#include "actor/ActorModel.h"
#include "platform/Prompter.h"
#include "setup/BoneLenListLineEdit.h"
#include "setup/BoneLengthTemplate.h"
#include "setup/BuiltInBoneTemplates.h"

#include "ui_setBoneWidget.h"

#include <QAction>
#include <QDir>
#include <QMenu>

namespace {

// Rows that follow from the others: head, thigh, shoulder.
bool isDerivedRow(int row)
{
    // Rows count from 0 and index the values in m_rules directly, so these numbers have to move
    // along if the order of the dimensions changes.
    return row == 4 || row == 10 || row == 14;
}

const QString succeeded = QStringLiteral("操作成功");
const QString noModel = QStringLiteral("不存在动画模型");
const QString fillTable = QStringLiteral("请填写全部表格");

} // namespace

// setupUi has to come first, since the builders reach into ui, and refreshTable last, since it
// writes into the cells that buildTable creates.
setBoneWidget::setBoneWidget(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui_setBoneWidget>())
{
    ui->setupUi(this);
    buildTable();
    buildTemplateMenu();
    connect(ui->loadSchemeBtn, &QPushButton::clicked, this, &setBoneWidget::onLoadConfigureFile);
    connect(ui->saveBtn, &QPushButton::clicked, this, &setBoneWidget::onSaveToFile);
    connect(ui->applyBtn, &QPushButton::clicked, this, &setBoneWidget::onApply);
    refreshTable();
}

// Defaulted here because the header only declares Ui_setBoneWidget, and unique_ptr needs the
// complete type to delete it.
setBoneWidget::~setBoneWidget() = default;

void setBoneWidget::buildTable()
{
    QTableWidget *table = ui->bonesDataTable;
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    for (int row = 0; row < bodyDimensionCount; ++row) {
        auto *cell = new BoneLenListLineEdit(row, !isDerivedRow(row));
        table->setCellWidget(row, 0, cell);
        // A read-only cell takes no typing, so it needs no connections; its number changes only
        // through refreshTable.
        if (cell->isReadOnly())
            continue;
        connect(cell, &QLineEdit::editingFinished, this, &setBoneWidget::cellEditingFinished);
        // Treated like the empty text in cellEditingFinished: the cell is marked and applying is
        // blocked, while the values in m_rules stay as they were.
        connect(cell, &BoneLenListLineEdit::leftEmpty, this, [this, cell] {
            markCellRefused(cell);
            invalid = true;
        });
    }
}

void setBoneWidget::buildTemplateMenu()
{
    auto *menu = new QMenu(ui->selectSchemeBtn);
    for (const BuiltInBoneTemplate &entry : builtInBoneTemplates()) {
        auto *action = new QAction(entry.text, this);
        action->setObjectName(entry.actionName);
        action->setCheckable(true);
        menu->addAction(action);
        // Captured by value below, so the action keeps its own path after the loop has moved on.
        const QString path = QString::fromLatin1(BoneLengthTemplate::builtInFolder) + entry.fileName;
        connect(action, &QAction::triggered, this, [this, action, path] {
            loadTemplate(path);
            // Clicking a checkable action ticks it before triggered is emitted; the tick is taken
            // back so that no entry stays marked as the current template.
            action->setChecked(false);
        });
    }
    ui->selectSchemeBtn->setMenu(menu);
}

// The model must not be null, as it is used at once. Its bone lengths are computed first because
// both the table's values and the foot slope are derived from them.
void setBoneWidget::setActorModel(osg::ref_ptr<ActorModel> model)
{
    actorModel = std::move(model);
    actorModel->computeBoneLength();
    convertBoneLengthsToParams(actorModel->body().boneLengths(), m_rules.m_values);
    m_rules.m_footSlope = BodyDimensionRules::footSlopeOf(actorModel->body().boneLengths());
    refreshTable();
    invalid = false;
}

// The cells show two decimals while m_rules keeps the full float, so a later readTable stores the
// rounded number: 43.217 is shown, and then read back, as 43.22. setText does not emit
// editingFinished, so filling the cells does not run the rules again.
void setBoneWidget::refreshTable()
{
    for (int row = 0; row < bodyDimensionCount; ++row) {
        auto *cell = static_cast<QLineEdit *>(ui->bonesDataTable->cellWidget(row, 0));
        cell->setText(QString::asprintf("%.2f", double(m_rules.value(row))));
    }
}

// Text that is not a number fails just as an empty cell does. The numbers are gathered in a local
// copy, which keeps the stored values whole when a later cell fails.
bool setBoneWidget::readTable()
{
    BodyDimensions read;
    for (int row = 0; row < bodyDimensionCount; ++row) {
        const QString text = static_cast<QLineEdit *>(ui->bonesDataTable->cellWidget(row, 0))->text();
        bool ok = false;
        read[row] = text.toFloat(&ok);
        if (text.isEmpty() || !ok)
            return false;
    }
    m_rules.m_values = read;
    return true;
}

void setBoneWidget::cellEditingFinished()
{
    // sender() is set only while a signal is being delivered, so a direct call of this slot ends
    // here.
    auto *cell = qobject_cast<BoneLenListLineEdit *>(sender());
    if (!cell)
        return;
    if (cell->text().isEmpty()) {
        markCellRefused(cell);
        invalid = true;
        return;
    }
    // On success the table is rewritten, and the typed number comes back with two decimals. On
    // refusal the text stays in the cell to be corrected.
    if (!calculateBoneLen(cell->row(), cell->text().toDouble())) {
        invalid = true;
        showResult(QStringLiteral("不合法的骨骼长度"), false);
        markCellRefused(cell);
        return;
    }
    // One accepted edit clears the marks of the other cells too, because the refresh has just
    // replaced their text with values from m_rules.
    invalid = false;
    for (int row = 0; row < bodyDimensionCount; ++row) {
        if (!isDerivedRow(row))
            ui->bonesDataTable->cellWidget(row, 0)->setStyleSheet(BoneLenListLineEdit::normalStyle);
    }
    clearResult();
}

bool setBoneWidget::calculateBoneLen(int nIndex, double dLen)
{
    if (!m_rules.calculateBoneLen(nIndex, dLen))
        return false;
    refreshTable();
    return true;
}

// Works on the stored values without reading the cells first, as calculateBone_WINGSPAN does, so
// text not yet accepted is overwritten.
void setBoneWidget::calculateBone_HIP_HEIGHT()
{
    m_rules.calculateBone_HIP_HEIGHT();
    refreshTable();
}

void setBoneWidget::calculateBone_WINGSPAN()
{
    m_rules.calculateBone_WINGSPAN();
    refreshTable();
}

void setBoneWidget::loadTemplate(const QString &path)
{
    QString error;
    if (!BoneLengthTemplate::read(path, m_rules.m_values, error)) {
        showResult(error, false);
        return;
    }
    refreshTable();
    // The table is already filled at this point. Without an actor only the message differs, so a
    // template can still be viewed, edited and saved.
    if (actorModel)
        showResult(succeeded, true);
    else
        showResult(noModel, false);
}

void setBoneWidget::onLoadConfigureFile()
{
    const QString path = Prompter::instance().openFileName(this, QStringLiteral("选择一个配置文件"),
                                                           QDir::currentPath(), QStringLiteral("*.mcc"));
    if (path.isEmpty()) {
        showResult(QStringLiteral("请选择一个文件"), false);
        return;
    }
    loadTemplate(path);
}

void setBoneWidget::onSaveToFile()
{
    // The cells are read before the dialog opens, so an incomplete table never asks for a file
    // name.
    if (!readTable()) {
        showResult(fillTable, false);
        return;
    }
    QString path = Prompter::instance().saveFileName(this, QStringLiteral("骨骼长度数据另存为："), QString(),
                                                     QStringLiteral("*.mcc"));
    if (path.isEmpty()) {
        clearResult();
        return;
    }
    // The test is case-sensitive: "body" becomes "body.mcc", and "body.MCC" becomes
    // "body.MCC.mcc".
    if (!path.endsWith(QLatin1String(".mcc")))
        path += QLatin1String(".mcc");
    QString error;
    if (!BoneLengthTemplate::write(path, m_rules.m_values, error)) {
        showResult(error, false);
        return;
    }
    showResult(succeeded, true);
}

void setBoneWidget::onApply()
{
    if (!actorModel) {
        showResult(noModel, false);
        return;
    }
    if (invalid) {
        Prompter::instance().information(nullptr, QStringLiteral("提示"),
                                         QStringLiteral("存在不合法的骨骼长度，请修正后应用!"),
                                         QStringLiteral("QPushButton { width:40px; height:20px; }\n"
                                                        "QMessageBox QWidget { background-color: transparent; }"));
        return;
    }
    if (!readTable()) {
        showResult(fillTable, false);
        return;
    }
    BodyDimensionRules::BoneScales scales;
    QString error;
    // The scales depend on the wanted dimensions and on the actor's present bone lengths. When
    // they cannot be worked out, nothing has reached the actor yet.
    if (!BodyDimensionRules::tableToBoneScales(m_rules.m_values, actorModel->body().boneLengths(), scales, error)) {
        showResult(error, false);
        return;
    }
    actorModel->updateBoneLength(scales.factors, scales.hipsChange);
    // The values are taken from the actor again, so the table shows the lengths the skeleton ended
    // up with rather than the typed ones.
    convertBoneLengthsToParams(actorModel->body().boneLengths(), m_rules.m_values);
    refreshTable();
    showResult(succeeded, true);
}

void setBoneWidget::markCellRefused(BoneLenListLineEdit *cell)
{
    cell->setStyleSheet(BoneLenListLineEdit::refusedStyle);
}

void setBoneWidget::showResult(const QString &text, bool success)
{
    // The selector matches the label by its object name, so the name in the form and in these
    // strings has to agree.
    ui->resultLabel->setStyleSheet(success ? QStringLiteral("QLabel#resultLabel {color: green;}")
                                           : QStringLiteral("QLabel#resultLabel {color: red;}"));
    ui->resultLabel->setText(text);
}

void setBoneWidget::clearResult()
{
    ui->resultLabel->setStyleSheet(QStringLiteral("QLabel#resultLabel {color: rgb(80,80,80);}"));
    ui->resultLabel->clear();
}
