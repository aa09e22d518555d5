// The memory table's rows, made from the last memory report and what the
// contact sheet counted. Every row has four cells (the counts row has one
// cell across the last three), a hint key, and an id that stays the same
// from one report to the next so that a refresh updates rows in place.

import { productName } from '../../lib/product.js'
import { sizeText } from '../../lib/text.js'
import { durationText, shareText } from './memory_text.js'

export const kindLabels = {
  host: 'Core process',
  'web content': 'Web renderer',
  renderer: 'Web renderer',
  gpu: 'GPU process',
  browser: 'Browser process',
  utility: 'Utility process',
  'sandbox helper': 'Sandbox helper',
  plugin: 'Plugin process',
  'plugin broker': 'Plugin broker',
}

export const readingText = 'Reading memory'

export const kindLabel = (kind) => (Object.hasOwn(kindLabels, kind) ? kindLabels[kind] : kind)

// Every process of the program added up; 0 without a report.
export function processSum(report) {
  return report ? report.processes.reduce((sum, process) => sum + process.bytes, 0) : 0
}

const withoutFit = (name) => (name.endsWith('Fit') ? name.slice(0, -3) : name)

const row = (id, hint, cells, { apart = false, span = false } = {}) => ({ id, hint, cells, apart, span })

// The rows for a report and the sheet's figures: {buckets, thumbnails,
// bytes, beam, fit, read: {count, milliseconds}}.
export function memoryRows(report, sheet) {
  const sum = processSum(report)
  const rows = [
    row('installed', 'installed', ['System', 'This computer has', sizeText(report.installed), '']),
    row('used', 'used', ['', 'In use', sizeText(report.used), shareText(report.used, report.installed, 'this computer has')]),
    row('available', 'available', ['', 'Available', sizeText(report.available), '']),
    ...report.details.map((detail) => row(`detail ${detail.name}`, detail.name, ['', detail.name, sizeText(detail.bytes), ''])),
    row('vamu', 'vamu', [productName, 'All of it', sizeText(sum), shareText(sum, report.used, 'in use')], { apart: true }),
    ...report.processes.map((process) =>
      row(`pid ${process.pid}`, process.kind, ['', kindLabel(process.kind), sizeText(process.bytes), `pid ${process.pid}`])),
    row('thumbnails', 'thumbnails',
      ['Thumbnails', 'All of them', sizeText(sheet.bytes), shareText(sheet.bytes, sum, `${productName} takes`)], { apart: true }),
  ]
  rows.push(
    row('counts', 'counts',
      ['', `${sheet.buckets} buckets, ${sheet.thumbnails} thumbnails, ${sheet.beam}, ${withoutFit(sheet.fit)}`], { span: true }),
    row('read', 'read',
      ['Pager', `${sheet.read.count} folders read`, durationText(sheet.read.milliseconds), 'for this page and its look-ahead'],
      { apart: true }),
  )
  return rows
}
