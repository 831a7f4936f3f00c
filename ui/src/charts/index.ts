export { niceScale, type Scale } from './scale';
export { BarList, type BarListItem, type BarListProps } from './BarList';
export { BarChart, type BarChartProps, type BarGroup, type BarSeries } from './BarChart';
export { LineChart, type LineChartProps, type LinePoint } from './LineChart';
export { HeatTable, heatOpacity, type HeatCell, type HeatColumn, type HeatRow, type HeatTableProps } from './HeatTable';
export {
  CoverageGrid, CoverageStrip, CoverageLegendItem, columnsInView, coverageLook,
  type CoverageCell, type CoverageColumn, type CoverageRow,
} from './Coverage';
