export {
  groupLabels, groupHints, groupLabel, isNeutral, isIncoming, opKind, withParty, emptyTotals,
  type OpKind, type OpKindName, type OpTone,
} from './kinds';
export { opTitle, opCategory, opSubtitle, opNote, type OpSubtitle } from './text';
export { groupByDay, daySum, type DayGroup, type DaySum } from './days';
export { OperationRow, amountTone, type OperationRowProps } from './OperationRow';
export { DayOpList, type DayOpListProps } from './DayOpList';
