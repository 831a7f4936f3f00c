export { AccountScreen, useRemoveSnapshot } from './AccountScreen';
export { AccountHeader, asksForBalance, type AccountHeaderProps } from './AccountHeader';
export { BalanceChartCard, type BalanceChartCardProps } from './BalanceChartCard';
export { SnapshotDialog, type SnapshotDialogProps, type SnapshotAccount } from './SnapshotDialog';
export { SnapshotsTable, type SnapshotsTableProps } from './SnapshotsTable';
export { StatementsTable } from './StatementsTable';
export { useAccountData, type AccountData } from './useAccountData';
export * from './balances';
export * from './snapshots';
