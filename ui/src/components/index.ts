export { Button, LinkButton, buttonClass, type ButtonProps, type ButtonVariant, type ButtonSize } from './Button';
export { Input, Select } from './controls';
export { Icon, type IconName } from './icons';
export { Badge, IconBadge, StatusDot, type Tone } from './badges';
export {
  Card, CardHeader, PageHeader, Page, KeyFigure, AutoGrid, EmptyText, EmptyState, ErrorBlock, Loading, ChangeLine,
} from './layout';
export { ListRow, ListSection, FoldGroup, PanelRow, focusRow, type ListRowProps } from './list';
export { Tooltip, Hint, HintTiming, type Side } from './tooltip';
export { Field } from './Field';
export { SegmentedControl, type Choice } from './SegmentedControl';
export { TabList, tabPanelProps, type Tab } from './TabList';
export { Dialog } from './Dialog';
export { FileDropZone } from './FileDropZone';
export { ConfirmButton } from './ConfirmButton';
export { InlineEdit, commitKeys } from './InlineEdit';
export { ResizeHandle } from './ResizeHandle';
export { SidePanel, sidePanelBounds } from './SidePanel';
export { useWidth, useWindowWidth, useDebounced } from './hooks';
export { useStoredFlag, useStoredWidth, useSessionValue, storedWidthOf, clampWidth, type WidthBounds } from './stored';
export { DayField, dayProblem } from './DayField';
export { usePrivate, maskedText, hiddenText, keepPrivateFromReaders } from './privacy';
export { Roving, useRovingList, rove, listItems, rovingMark, itemMark, type RovingShape } from './rovingList';

