/*
 * Serves a directory tree to a Qt item view, reading each folder from disk when it is first
 * opened. A hidden root node holds one top item with the full root path, and the folders below
 * hang under it. Each index carries a pointer to its node, so calls turn an index into a node and
 * back. Views pull children in through hasChildren, canFetchMore and fetchMore; IndexOf loads
 * whatever lies on its way. Reload later compares an opened folder with the disk.
 */
#include "main/DirTreeModel.h"

#include "platform/FileName.h"
#include "platform/FileSearch.h"
#include "main/FileUtil.h"

#include <QAbstractFileIconProvider>

#include <algorithm>
#include <vector>

struct TDirTreeModel::TNode {
  QString Name; // the top item holds its whole path
  TNode* Parent = nullptr;
  // Position in Parent's Children. Indexes are built from it, so it must be renumbered whenever
  // siblings come or go.
  int Row = 0;
  bool Loaded = false;
  // Whether the directory has subdirectories: 0 not known yet, 1 yes, 2 no.
  mutable int HasSubdirs = 0;
  // Owned by pointer, so a growing or shifting vector leaves the nodes where they are and the
  // pointers inside indexes stay good.
  std::vector<std::unique_ptr<TNode>> Children;

  // Joins names upwards until the top item: with top "/srv", node "b" under "a" gives "/srv", "a"
  // and "b" joined.
  QString Path() const {
    if (!Parent || !Parent->Parent) return Name;
    return JoinPath(Parent->Path(), Name);
  }
};

namespace {

const QAbstractFileIconProvider& IconProvider() {
  static const QAbstractFileIconProvider provider;
  return provider;
}

} // namespace

TDirTreeModel::TDirTreeModel(QObject* parent) : QAbstractItemModel(parent), FRoot(std::make_unique<TNode>()) {
  // RootPath and IndexOf take the first child unchecked, so a top item must exist from the start.
  SetRootPath(QStringLiteral("/"));
}

TDirTreeModel::~TDirTreeModel() = default;

void TDirTreeModel::SetRootPath(const QString& path) {
  if (!FRoot->Children.empty() && FRoot->Children.front()->Name == path) return;
  beginResetModel();
  FRoot->Children.clear();
  auto top = std::make_unique<TNode>();
  top->Name = path;
  top->Parent = FRoot.get();
  FRoot->Children.push_back(std::move(top));
  // The hidden root has no path to search; marked loaded, it is never read from disk.
  FRoot->Loaded = true;
  endResetModel();
}

QString TDirTreeModel::RootPath() const {
  return FRoot->Children.front()->Name;
}

TDirTreeModel::TNode* TDirTreeModel::NodeOf(const QModelIndex& index) const {
  return index.isValid() ? static_cast<TNode*>(index.internalPointer()) : FRoot.get();
}

QModelIndex TDirTreeModel::IndexOfNode(const TNode* node) const {
  if (!node || node == FRoot.get()) return {};
  return createIndex(node->Row, 0, const_cast<TNode*>(node));
}

// Gives an invalid index for a path outside the root or a folder not found. With root "/srv", the
// prefix "/srv/" keeps "/srv2" out, and "/srv/a/b" is walked as "a", then "b".
QModelIndex TDirTreeModel::IndexOf(const QString& path) {
  const QString root = RootPath();
  TNode* node = FRoot->Children.front().get();
  if (path == root) return IndexOfNode(node);
  const QString prefix = IncludeTrailingPathDelimiter(root);
  if (!path.startsWith(prefix)) return {};
  for (const QString& part : path.mid(prefix.size()).split(u'/', Qt::SkipEmptyParts)) {
    Load(node);
    const auto it = std::find_if(node->Children.begin(), node->Children.end(),
                                 [&](const auto& child) { return child->Name == part; });
    if (it == node->Children.end()) return {};
    node = it->get();
  }
  return IndexOfNode(node);
}

QString TDirTreeModel::PathOf(const QModelIndex& index) const {
  return index.isValid() ? NodeOf(index)->Path() : QString();
}

QModelIndex TDirTreeModel::index(int row, int column, const QModelIndex& parent) const {
  const TNode* node = NodeOf(parent);
  if (column != 0 || row < 0 || row >= static_cast<int>(node->Children.size())) return {};
  return createIndex(row, 0, node->Children[static_cast<std::size_t>(row)].get());
}

QModelIndex TDirTreeModel::parent(const QModelIndex& child) const {
  if (!child.isValid()) return {};
  return IndexOfNode(NodeOf(child)->Parent);
}

// Counts loaded children only, so it is 0 for an unopened folder even where hasChildren says true.
int TDirTreeModel::rowCount(const QModelIndex& parent) const {
  if (parent.column() > 0) return 0;
  return static_cast<int>(NodeOf(parent)->Children.size());
}

int TDirTreeModel::columnCount(const QModelIndex&) const {
  return 1;
}

QVariant TDirTreeModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const TNode* node = NodeOf(index);
  switch (role) {
  case Qt::DisplayRole:
    return DisplayFileName(node->Name);
  case Qt::ToolTipRole:
    // The name alone does not tell two folders of one name apart.
    return DisplayFileName(node->Path());
  case Qt::DecorationRole:
    return IconProvider().icon(node->Parent == FRoot.get() ? QAbstractFileIconProvider::Drive
                                                           : QAbstractFileIconProvider::Folder);
  case PathRole:
    return node->Path();
  default:
    return {};
  }
}

Qt::ItemFlags TDirTreeModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

bool TDirTreeModel::hasChildren(const QModelIndex& parent) const {
  const TNode* node = NodeOf(parent);
  if (node->Loaded) return !node->Children.empty();
  // The disk is asked once and the answer kept, since views call this often; Reload sets it back
  // to 0.
  if (node->HasSubdirs == 0) node->HasSubdirs = HasSubdirectories(node->Path()) ? 1 : 2;
  return node->HasSubdirs == 1;
}

bool TDirTreeModel::canFetchMore(const QModelIndex& parent) const {
  return !NodeOf(parent)->Loaded;
}

void TDirTreeModel::fetchMore(const QModelIndex& parent) {
  Load(NodeOf(parent));
}

// Changes single rows instead of resetting, so surviving folders keep their nodes, loaded children
// and indexes.
void TDirTreeModel::Reload(const QModelIndex& index) {
  if (!index.isValid()) return;
  TNode* node = NodeOf(index);
  if (!node->Loaded) {
    // Not opened yet: only whether it has an expand mark may have changed.
    node->HasSubdirs = 0;
    emit dataChanged(index, index);
    return;
  }
  const std::vector<QString> names = FindSubdirectories(node->Path());
  auto& children = node->Children;
  const auto renumber = [&children] {
    for (std::size_t i = 0; i < children.size(); ++i)
      children[i]->Row = static_cast<int>(i);
  };
  // Backwards, so a removal does not shift rows still to be checked.
  for (int i = static_cast<int>(children.size()) - 1; i >= 0; --i) {
    if (std::find(names.begin(), names.end(), children[static_cast<std::size_t>(i)]->Name) != names.end())
      continue;
    beginRemoveRows(index, i, i);
    children.erase(children.begin() + i);
    renumber();
    endRemoveRows();
  }
  // Both lists are in the order the search gives, so one walk finds the new names.
  std::size_t at = 0;
  // With children a, c and names a, b, c: a matches, b goes in at row 1, then c matches at row 2.
  for (const QString& name : names) {
    if (at < children.size() && children[at]->Name == name) {
      ++at;
      continue;
    }
    const int row = static_cast<int>(at);
    beginInsertRows(index, row, row);
    auto child = std::make_unique<TNode>();
    child->Name = name;
    child->Parent = node;
    children.insert(children.begin() + row, std::move(child));
    renumber();
    endInsertRows();
    ++at;
  }
  node->HasSubdirs = children.empty() ? 2 : 1;
  emit dataChanged(index, index);
}

void TDirTreeModel::Load(TNode* node) {
  if (node->Loaded) return;
  // Set before any signal goes out, so a view that calls back in does not load the folder twice.
  node->Loaded = true;
  const std::vector<QString> names = FindSubdirectories(node->Path());
  if (names.empty()) {
    // The expand mark goes, as there is nothing under it.
    if (node->HasSubdirs != 2) {
      node->HasSubdirs = 2;
      const QModelIndex index = IndexOfNode(node);
      emit dataChanged(index, index);
    }
    return;
  }
  // The last row is inclusive: three names announce rows 0 to 2. An empty list has returned above,
  // as it would give -1.
  beginInsertRows(IndexOfNode(node), 0, static_cast<int>(names.size()) - 1);
  node->Children.reserve(names.size());
  for (const QString& name : names) {
    auto child = std::make_unique<TNode>();
    child->Name = name;
    child->Parent = node;
    child->Row = static_cast<int>(node->Children.size());
    node->Children.push_back(std::move(child));
  }
  endInsertRows();
}
