// A list of names as a sentence writes it: "a", "a and b", "a, b, and c".
export function listText(items) {
  if (items.length <= 2) return items.join(' and ')
  return `${items.slice(0, -1).join(', ')}, and ${items.at(-1)}`
}
