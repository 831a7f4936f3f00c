export { AnalyticsScreen } from './AnalyticsScreen';
export { IncomeSpendingChart } from './IncomeSpendingChart';
export { CapitalChart, capitalPoints } from './CapitalChart';
export { CategoryMonths, type Side } from './CategoryMonths';
export { CategoryDetail, detailCategory } from './CategoryDetail';
export * from './months';
